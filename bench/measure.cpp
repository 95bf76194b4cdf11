/*
 * Turns performance-counter readings into seconds, reduces samples to medians and prints the
 * results as aligned text. Interleave takes both samples of a round back to back and keeps their
 * quotient, so its ratio is a median of quotients and not a quotient of medians. A table is filled
 * row by row and measured only when it is printed.
 */
#include "measure.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace bench {

double Now() {
    // The counter's frequency is fixed while the system runs, so it is read once, on the first
    // call.
    static const double period = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1.0 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * period;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // Of 1, 2, 4 and 9 the median is (2 + 4) / 2 = 3. An empty list has given 0 above.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double TimeOnce(const std::function<void()>& work) {
    const double start = Now();
    work();
    return Now() - start;
}

TComparison Interleave(int rounds, const std::function<double()>& subject, const std::function<double()>& floor) {
    std::vector<double> subjects, floors, ratios;
    for (int round = 0; round < rounds; ++round) {
        double s = 0, f = 0;
        if (round % 2) {
            f = floor();
            s = subject();
        } else {
            s = subject();
            f = floor();
        }
        subjects.push_back(s);
        floors.push_back(f);
        // Subjects 2, 6, 4 over floors 1, 3, 4 give the ratios 2, 2, 1 and so 2, where the medians
        // 4 and 3 would give 1.33. A floor of 0 adds no ratio.
        if (f > 0) ratios.push_back(s / f);
    }
    return {Median(subjects), Median(floors), Median(ratios)};
}

TTable::TTable(std::string title, std::vector<std::string> header) : title_(std::move(title)) {
    // The header is row 0, so it counts towards the column widths and Print draws the rule under
    // it.
    rows_.push_back(std::move(header));
}

void TTable::AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

void TTable::Print() const {
    std::vector<size_t> widths;
    for (const auto& row : rows_)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i) widths.push_back(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    std::printf("\n%s\n", title_.c_str());
    for (size_t r = 0; r < rows_.size(); ++r) {
        std::string line;
        for (size_t i = 0; i < rows_[r].size(); ++i) {
            const std::string& cell = rows_[r][i];
            // The first column is a label; the figures line up on the right.
            std::string pad(widths[i] - cell.size(), ' ');
            line += i == 0 ? cell + pad : "  " + pad + cell;
        }
        std::printf("%s\n", line.c_str());
        if (r == 0) std::printf("%s\n", std::string(line.size(), '-').c_str());
    }
    std::fflush(stdout);
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// One decimal below 100 us, none from there on: 0.0000425 s is "42.5" and 0.00025 s is "250".
std::string Micros(double seconds) { return Fixed(seconds * 1e6, seconds < 1e-4 ? 1 : 0); }

}  // namespace bench
