#pragma once
// How far a long job (a conversion, a preview) has got, as its readers and writers report it, and
// the request to stop it. The job runs on one thread and reports there; another thread (the
// window's) reads the progress and may cancel. Reports cost a thread-local look-up: a loop reports
// every few thousand rows, not every byte.
#include <atomic>
#include <cstdint>

#include "base/errors.h"
#include "base/noncopyable.h"

// Raised inside the job at its next report once the job is cancelled. Everything the job made is
// given up on the way out (an output file under construction is removed), so nothing is left.
class EJobCancelled : public Exception {
public:
    EJobCancelled();
    ~EJobCancelled() override;
};

inline constexpr const char* kJobCancelledMessage = "Операция отменена";

class TJobProgress {
public:
    void Cancel() { FCancelled.store(true, std::memory_order_relaxed); }
    bool Cancelled() const { return FCancelled.load(std::memory_order_relaxed); }
    // The share of the whole job done so far, in thousandths (0 to 1000).
    int PerMille() const { return FPerMille.load(std::memory_order_relaxed); }

private:
    friend class TJobScope;
    friend class TJobStage;
    friend void JobAdvance(uint64_t done, uint64_t total);
    std::atomic<bool> FCancelled{false};
    std::atomic<int> FPerMille{0};
    int FStageFrom = 0;  // the part of the job reports describe now (touched by the job's thread only)
    int FStageTo = 1000;
};

// Makes job the calling thread's current job for the scope's lifetime.
class TJobScope : private TNonCopyable {
public:
    explicit TJobScope(TJobProgress& job);
    ~TJobScope();

private:
    TJobProgress* FPrevious;
};

// Reports from now on describe the part [from, to) of the current job, in thousandths, until the
// stage ends; then the enclosing stage goes on. Nothing happens without a current job.
class TJobStage : private TNonCopyable {
public:
    TJobStage(int from, int to);
    ~TJobStage();

private:
    int FFrom = 0, FTo = 1000;
};

// Reports that done of total units of the current stage are finished (total 0: nothing to say but
// that the job is alive). Raises EJobCancelled when the current job was cancelled; does nothing
// without a current job.
void JobAdvance(uint64_t done, uint64_t total);
