/*
 * Maps failure kinds to the words a summary shows, and orders a failure list by kind while each
 * kind's records keep the order they were found in.
 */
#include "failure_record.h"

#include <algorithm>

const char* FailureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::kNone:
      return "passed";
    case FailureKind::kMismatch:
      return "mismatch";
    case FailureKind::kNoReply:
      return "no reply";
    case FailureKind::kBadReply:
      return "bad reply";
    case FailureKind::kRefused:
      return "refused";
    case FailureKind::kPortGone:
      return "port gone";
    case FailureKind::kOverLimit:
      return "over the limit";
    case FailureKind::kDrift:
      return "drift over the limit";
  }
  // Reached only for a value outside the enumerators, such as one cast from a stray byte.
  return "failed";
}

std::vector<FailureRecord> GroupedFailures(const std::vector<FailureRecord>& failures) {
  const auto rank = [](FailureKind kind) {
    const auto* at = std::find(std::begin(kFailureKindOrder), std::end(kFailureKindOrder), kind);
    // A kind that kFailureKindOrder does not list, such as kNone, gets the rank one past its last
    // entry, so it sorts after every listed kind.
    return at - std::begin(kFailureKindOrder);
  };
  std::vector<FailureRecord> grouped = failures;
  // The stable sort keeps each kind's records in their found order, since records of one kind
  // compare equal.
  std::stable_sort(grouped.begin(), grouped.end(),
                   [&rank](const FailureRecord& a, const FailureRecord& b) { return rank(a.kind) < rank(b.kind); });
  return grouped;
}
