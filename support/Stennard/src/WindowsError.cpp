/*
 * Turns errno values into Windows error codes through one switch. Only ENOENT looks at the path,
 * because errno alone does not say whether the file or a folder above it is missing.
 */
#include "CStennard.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace mrv::stennard {

std::int32_t windowsError(int errnoValue, const std::string& path)
{
    switch (errnoValue) {
    case 0:
        return 0;
    case ENOENT: {
        // Windows tells a missing file (2) from a missing folder on the way (3).
        if (path.empty())
            return ERROR_FILE_NOT_FOUND;
        std::error_code ec;
        // For "data/no/file" without a folder "data/no" the answer is ERROR_PATH_NOT_FOUND; a bare
        // "file" has an empty parent and counts as a missing file. Passing ec keeps a failed
        // lookup from throwing.
        const auto parent = std::filesystem::path(path).parent_path();
        return parent.empty() || std::filesystem::is_directory(parent, ec) ? ERROR_FILE_NOT_FOUND
                                                                           : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ESPIPE:
        return ERROR_SEEK_ON_DEVICE;
    case EBUSY:
        return ERROR_BUSY;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case EIO:
        return ERROR_IO_DEVICE;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    // An unlisted errno still comes back as a failure, not as 0.
    default:
        return ERROR_GEN_FAILURE;
    }
}

} // namespace mrv::stennard
