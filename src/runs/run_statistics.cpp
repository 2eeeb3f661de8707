/*
 * Gathers a run's cycles into one series per setting, and its failures into a capped record list
 * with counts per kind. add takes each cycle that ran; charge fails the latest matching cycle
 * after the fact; failSeries counts a failure of a whole series; notRun adds cycles that were
 * never sent. Every failure passes through keep, which counts it and stores it while under the
 * cap.
 */
#include "run_statistics.h"

#include <cmath>
#include <limits>

std::vector<float> SettingSeries::times() const {
  std::vector<float> seen;
  seen.reserve(replyMs.size());
  for (float ms : replyMs) {
    // NaN marks a cycle with no whole reply, and such a cycle is left out of the figures.
    if (!std::isnan(ms)) seen.push_back(ms);
  }
  return seen;
}

void RunStatistics::add(const CycleRow& row, FailureRecord failure) {
  SettingSeries& s = seriesOf(row.setting);
  s.rounds.push_back(static_cast<uint32_t>(row.round));
  // A negative controllerMs is stored as NaN, so rounds, replyMs and failure stay the same length
  // and each index is one cycle.
  s.replyMs.push_back(row.controllerMs < 0 ? std::numeric_limits<float>::quiet_NaN()
                                           : static_cast<float>(row.controllerMs));
  ++cycles_;
  if (row.sentBytes == 0) ++s.notSent;
  if (row.passed) {
    s.failure.push_back(FailureKind::kNone);
    return;
  }
  // A failure without its kind still fails: as a bad reply, the widest.
  if (failure.kind == FailureKind::kNone) failure.kind = FailureKind::kBadReply;
  s.failure.push_back(failure.kind);
  ++s.failures;
  ++failures_;
  failure.round = row.round;
  failure.setting = row.setting;
  if (failure.reported.empty()) failure.reported = row.message;
  if (failure.ms < 0) failure.ms = row.controllerMs;
  keep(failure);
}

void RunStatistics::charge(FailureRecord failure) {
  SettingSeries& s = seriesOf(failure.setting);
  // Walks back from the newest cycle, so the latest of several same-round cycles is charged; with
  // no matching round, only the record is kept.
  for (std::size_t i = s.rounds.size(); i-- > 0;) {
    if (s.rounds[i] != static_cast<uint32_t>(failure.round)) continue;
    if (failure.ms < 0 && !std::isnan(s.replyMs[i])) failure.ms = s.replyMs[i];
    // A cycle that failed already stays one failed cycle, of its first kind.
    if (s.failure[i] == FailureKind::kNone) {
      s.failure[i] = failure.kind;
      ++s.failures;
      ++failures_;
    }
    break;
  }
  keep(failure);
}

void RunStatistics::failSeries(const FailureRecord& failure) {
  SettingSeries& s = seriesOf(failure.setting);
  ++s.failures;
  ++failures_;
  keep(failure);
}

void RunStatistics::notRun(const std::string& setting, int64_t cycles) {
  if (cycles > 0) seriesOf(setting).notSent += cycles;
}

void RunStatistics::keep(const FailureRecord& failure) {
  ++recordCount_;
  ++kindCounts_[static_cast<std::size_t>(failure.kind)];
  // A drift is stored even past kMaxFailureRecords; every kind is counted either way.
  if (records_.size() < kMaxFailureRecords || failure.kind == FailureKind::kDrift) records_.push_back(failure);
}

std::vector<SettingSummary> RunStatistics::summaries() const {
  std::vector<SettingSummary> all;
  all.reserve(series_.size());
  for (const SettingSeries& s : series_) all.push_back({s.setting, s.count(), s.failures, s.notSent, FiguresOf(s.times())});
  return all;
}

// A run has a handful of settings: a look along them is quickest.
SettingSeries& RunStatistics::seriesOf(const std::string& setting) {
  for (SettingSeries& s : series_) {
    if (s.setting == setting) return s;
  }
  // A setting not seen before gets a new series at the end, so series_ keeps first-run order; a
  // later new setting may reallocate and invalidate the returned reference.
  series_.push_back({});
  series_.back().setting = setting;
  return series_.back();
}
