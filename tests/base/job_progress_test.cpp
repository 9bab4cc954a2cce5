#include "base/job_progress.h"

#include <gtest/gtest.h>

// Reports go to the thread's current job, mapped through the stages open at the time; progress
// never goes back, and a cancelled job stops at its next report.
TEST(JobProgress, StagesMapReportsOntoTheWholeJob) {
    JobAdvance(5, 10);  // no current job: nothing happens
    TJobProgress job;
    const TJobScope scope(job);
    JobAdvance(1, 4);
    EXPECT_EQ(job.PerMille(), 250);
    {
        const TJobStage reading(0, 500);
        JobAdvance(1, 2);
        EXPECT_EQ(job.PerMille(), 250);  // a quarter of the job, not less
        {
            const TJobStage part(500, 1000);  // the second half of reading: 250 to 500
            JobAdvance(1, 2);
            EXPECT_EQ(job.PerMille(), 375);
        }
        JobAdvance(2, 2);
        EXPECT_EQ(job.PerMille(), 500);
    }
    {
        const TJobStage writing(500, 1000);
        EXPECT_EQ(job.PerMille(), 500);
        JobAdvance(3, 4);
        EXPECT_EQ(job.PerMille(), 875);
        JobAdvance(9, 4);  // more than the total counts as all of it
        EXPECT_EQ(job.PerMille(), 1000);
        JobAdvance(7, 0);  // no total: only alive
        EXPECT_EQ(job.PerMille(), 1000);
    }
    job.Cancel();
    EXPECT_THROW(JobAdvance(0, 0), EJobCancelled);
    try {
        JobAdvance(1, 2);
        ADD_FAILURE() << "a cancelled job went on";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), kJobCancelledMessage);
    }
}
