#pragma once
// mrvcabinet: extracts the text member of the camera model database file
// (a cabinet archive) into a caller's buffer.
#ifdef __cplusplus
extern "C" {
#endif

// Extracts the member of the cabinet at `path` (a full path: folder and file
// name) into `buffer`, followed by one zero byte. Results:
//   0   extracted;
//   n>0 the buffer is too small: n is the size it needs (member size + 1);
//   -1  the path has no folder part or a part is too long, the file cannot be
//       opened, is not a cabinet, or extraction fails;
//   1   the decompressor cannot be set up.
// Call it with no buffer and size 0 to learn the size, then with a buffer of
// that size. Nothing is ever written beyond buffer + size.
int GetHawkridgeFromFile(const char* path, void* buffer, int size);

#ifdef __cplusplus
}
#endif
