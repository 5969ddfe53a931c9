#pragma once

#include <stdexcept>
#include <string>

namespace vk {

// Every unexpected failure reaches the user as the text of one of these; the windows and the
// command-line tool show what() as it stands.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kDecompressError = "Error";

// A read that ran past the end of the data, or failed.
class StreamReadError : public Error {
public:
    StreamReadError() : Error(kStreamReadError) {}
};

// A write that failed (full disk, I/O error).
class StreamWriteError : public Error {
public:
    StreamWriteError() : Error(kStreamWriteError) {}
};

// A packed string or stored file that does not unpack.
class DecompressError : public Error {
public:
    DecompressError() : Error(kDecompressError) {}
};

} // namespace vk
