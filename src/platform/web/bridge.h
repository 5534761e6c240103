// The JavaScript side of the browser platform (library.js), as C++ sees it.
// The module's host, the page or a benchmark, supplies the "host" functions;
// the others use the browser's own text decoders. Every call is synchronous
// and none throws into C++. Text handed over as char* with no length is
// NUL-terminated UTF-8 allocated with malloc, for the caller to free.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The browser's decoders, by the number below.
inline constexpr int kDecodeCp932 = 0;  // TextDecoder('shift_jis')
inline constexpr int kDecodeUtf8 = 1;   // TextDecoder('utf-8'), a byte-order mark kept

// Decodes `size` bytes into `out`, which has room for `size` units (neither
// decoder gives more units than bytes); returns the number of units written.
// Bytes that do not decode give U+FFFD.
std::size_t fuzeki_decode(int decoder, const char* bytes, std::size_t size, char16_t* out);

// Fills two tables of 65536 entries from TextDecoder('shift_jis'), with
// CP932 codes written as a single byte's value or lead << 8 | trail:
// `decoded`, by code, the unit the decoder gives the code alone (0xFFFF for a
// code that is no character: a lead byte alone, an unassigned pair); and
// `encoded`, by unit, the code that decodes to it (0xFFFF for none; where two
// codes decode to the same unit, the one Windows writes).
void fuzeki_fill_tables(std::uint16_t* decoded, std::uint16_t* encoded);

// The files the user gave, in order: their names, and for each its size in
// bytes, or -1 when it could not be read.
int fuzeki_host_argument_count();
char* fuzeki_host_argument(int index);
double fuzeki_host_page_size(int index);
// Copies up to `size` bytes of file `index`, starting at `offset`, into
// `buffer`; returns how many (0 at its end, or when the read failed).
std::size_t fuzeki_host_read_page(int index, double offset, char* buffer, std::size_t size);
// Why the last read gave nothing, in the host's words, or null when it gave
// nothing because the page ended.
char* fuzeki_host_read_problem();

// Why the record could not be delivered (no clipboard to write, for one),
// or null when it can be.
char* fuzeki_host_delivery_problem();

// A message box: `units` UTF-16 units of text and the desktop's box flags.
// Returns the id of the button the box is answered with.
int fuzeki_host_show_box(const char16_t* text, std::size_t units, unsigned flags);

// Hands over the record, as UTF-16 for the clipboard and as its CP932
// bytes. Returns null when accepted, else why it was not.
char* fuzeki_host_deliver(const char16_t* text, std::size_t units, const char* cp932,
                          std::size_t bytes);

// Why the run failed, told right before the failure box.
void fuzeki_host_failure_reason(const char* reason, std::size_t bytes);

}  // extern "C"
