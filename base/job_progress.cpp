#include "base/job_progress.h"

#include <algorithm>

namespace {

thread_local TJobProgress* CurrentJob = nullptr;

}  // namespace

EJobCancelled::EJobCancelled() : Exception(kJobCancelledMessage, TErrorKind::Cancelled) {}
EJobCancelled::~EJobCancelled() = default;

TJobScope::TJobScope(TJobProgress& job) : FPrevious(CurrentJob) { CurrentJob = &job; }
TJobScope::~TJobScope() { CurrentJob = FPrevious; }

TJobStage::TJobStage(int from, int to) {
    TJobProgress* job = CurrentJob;
    if (job == nullptr) return;
    FFrom = job->FStageFrom;
    FTo = job->FStageTo;
    // The stage is a part of the enclosing one.
    const int span = FTo - FFrom;
    job->FStageFrom = FFrom + span * std::clamp(from, 0, 1000) / 1000;
    job->FStageTo = FFrom + span * std::clamp(to, 0, 1000) / 1000;
    job->FPerMille.store(std::max(job->FPerMille.load(std::memory_order_relaxed), job->FStageFrom),
                         std::memory_order_relaxed);
}

TJobStage::~TJobStage() {
    TJobProgress* job = CurrentJob;
    if (job == nullptr) return;
    job->FStageFrom = FFrom;
    job->FStageTo = FTo;
}

void JobAdvance(uint64_t done, uint64_t total) {
    TJobProgress* job = CurrentJob;
    if (job == nullptr) return;
    if (job->Cancelled()) throw EJobCancelled();
    if (total == 0) return;
    done = std::min(done, total);
    const int span = job->FStageTo - job->FStageFrom;
    const int at = job->FStageFrom + static_cast<int>(static_cast<double>(span) * static_cast<double>(done) /
                                                      static_cast<double>(total));
    // Progress never goes back (a stage read twice, a guessed total).
    if (at > job->FPerMille.load(std::memory_order_relaxed)) job->FPerMille.store(at, std::memory_order_relaxed);
}
