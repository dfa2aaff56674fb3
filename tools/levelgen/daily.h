// The daily levels: one generated board a day from 2027-01-01, each measured as the level set is
// (wriggle_solver/measures.h), written one record a line with a digest of its measures beside it.
//
//   wriggle-levelgen daily OUT.jsonl DIGEST.tsv --days N [--against LEVELS.json] [--jobs J] [--seed S]
//       Keeps the days OUT.jsonl already holds and makes days up to N, so that a run adds days.
//   wriggle-levelgen daily-check DAILY.jsonl DIGEST.tsv [--against LEVELS.json] [--min-days N]
//                    [--sample K]
//       Checks every record against its digest line and the thresholds, no two boards alike (nor
//       alike a main level), every record's hints win with 0, 1 and 2 carried support entries, and
//       solves and measures K records spread over the days again.
#pragma once

#include <string>
#include <vector>

int DailyGenerate(const std::vector<std::string>& args);
int DailyCheck(const std::vector<std::string>& args);
