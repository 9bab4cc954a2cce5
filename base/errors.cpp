#include "base/errors.h"

// Out-of-line destructors anchor the vtables in one object file.
Exception::~Exception() = default;
EWorkbookError::~EWorkbookError() = default;
EWorkbookReadError::~EWorkbookReadError() = default;
EFileEncrypted::~EFileEncrypted() = default;
EXmlError::~EXmlError() = default;
EWorkbookWriteError::~EWorkbookWriteError() = default;
EZipError::~EZipError() = default;
