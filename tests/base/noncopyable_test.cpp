#include <type_traits>

#include "base/charset.h"
#include "base/file_pieces.h"
#include "base/file_read.h"
#include "base/job_progress.h"
#include "base/output_file.h"

namespace {

// The owners of a handle, a file or a buffer can neither be copied nor moved: a second owner would
// close, unmap or remove it a second time.
template <class T>
constexpr bool kSoleOwner = !std::is_copy_constructible_v<T> && !std::is_copy_assignable_v<T> &&
                            !std::is_move_constructible_v<T> && !std::is_move_assignable_v<T>;

static_assert(kSoleOwner<TUtf8Converter>);
static_assert(kSoleOwner<TTextPieces>);
static_assert(kSoleOwner<TMappedFile>);
static_assert(kSoleOwner<TFileReader>);
static_assert(kSoleOwner<TJobScope>);
static_assert(kSoleOwner<TJobStage>);
static_assert(kSoleOwner<TOutputFile>);

}  // namespace
