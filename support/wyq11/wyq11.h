#pragma once
// wyq11: small utility functions every program of the suite binds by name
// (dlopen/dlsym), hence plain C linkage and plain C types.
//
//  - CRC-32 over any 32-bit generator polynomial: a process-wide registry of at
//    most 100 lookup tables, each known by a non-zero 32-bit handle.
//  - base64 in which every 6-bit value can be shifted by an offset (0 to 63);
//    offset 0 is standard RFC 4648 base64.
//  - the password-to-key derivation used for recording watermarks.
//  - a broadcast ICMP echo that lists the IPv4 hosts which answer.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Builds a table for `polynomial` (most significant bit first, no reflection)
// and returns its handle, or 0 when all 100 tables are in use.
int32_t InitCRCTable(int32_t polynomial);
// CRC of `length` bytes: start value 0, no reflection, no final XOR. Returns 0
// for an unknown or closed handle and for a length below 1.
int32_t GetCRC(const void* data, int32_t length, int32_t table);
// Releases a table; an unknown handle changes nothing. A table must not be
// closed while another thread computes with it.
void CloseCRCTable(int32_t table);

// Encodes `length` bytes as 4 * ceil(length / 3) characters plus a zero byte.
void encode(const void* source, char* destination, int32_t offset, int32_t length);
// encode() of a zero-terminated text without its terminator.
void strencode(const char* source, char* destination, int32_t offset);
// Decodes a text into floor(3 * L / 4) bytes followed by a zero byte (the
// destination needs floor(3 * L / 4) + 1 bytes; L = strlen(source)).
// Characters outside the alphabet count as value 0.
void decode(const char* source, void* destination, int32_t offset);
// Standard base64 of user ":" password (the HTTP Basic credential).
void Base64Encode(char* destination, const char* user, const char* password);

// 32-bit key of a password; only its first eight characters count.
int32_t GetKey(const char* password);

// Sends one ICMP echo request to 255.255.255.255 and collects, until no reply
// has come for 1000 ms, the distinct IPv4 addresses (network byte order) that
// answered it. On success stores the library-owned table and its size and
// returns 0; on failure returns -1, leaves the out-arguments unchanged and
// pingbroadcastError() tells why. Not thread-safe (one table per process).
int32_t pingbroadcast(uint32_t** table, int32_t* count);
// Releases the table of the last pingbroadcast; returns 1.
int32_t FreeIPTable(void);
// Text of the last pingbroadcast failure of this process ("" after a success).
const char* pingbroadcastError(void);

#ifdef __cplusplus
}
#endif
