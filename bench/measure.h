#pragma once
// Timing for ratios measured in one run: the contenders alternate round by round, so a slow
// patch of the machine hits both, and the medians are compared.
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds since an arbitrary start, from the performance counter.
double Now();
double Median(std::vector<double> values);
// Seconds taken by one call of work.
double TimeOnce(const std::function<void()>& work);

struct TComparison {
    double Subject = 0;  // median seconds of the contender
    double Floor = 0;    // median seconds of what it is measured against
    double Ratio = 0;    // median of the per-round ratios subject / floor
};

// Runs subject and floor alternately for the given number of rounds (which one goes first
// changes every round); each returns the seconds one sample took.
TComparison Interleave(int rounds, const std::function<double()>& subject, const std::function<double()>& floor);

struct TOptions {
    int Rounds = 9;
    bool Quick = false;                     // fewer rounds and smaller sizes, for a smoke run
    std::vector<std::string> OtherModules;  // further builds of jex.dll whose size is listed
};

// A plain text table, columns padded to their widest cell.
class TTable {
public:
    TTable(std::string title, std::vector<std::string> header);
    void AddRow(std::vector<std::string> cells);
    void Print() const;

private:
    std::string title_;
    std::vector<std::vector<std::string>> rows_;
};

std::string Fixed(double value, int decimals);
std::string Micros(double seconds);

}  // namespace bench
