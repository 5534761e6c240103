/*
 * Opens a page by its wide name and hands it back as a ByteSource over a Win32 handle. The name is
 * checked before the system is asked for the file, then the open handle is examined, and the
 * source owns that handle until it is closed or destroyed. Failures reported here are EInOutError,
 * with the system's error code where a Windows call gave one.
 */
#include "platform/windows/page_file.h"

#include <windows.h>

#include <algorithm>

#include "common/errors.h"
#include "platform/windows/cp932_windows.h"

namespace fuzeki::windows_platform {
namespace {

std::string Describe(const char* what, DWORD error) {
  return std::string(what) + " (error " + std::to_string(error) + ")";
}

class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(HANDLE file) : file_(file) {}
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;
  ~FileByteSource() override {
    if (file_ != INVALID_HANDLE_VALUE) {
      CloseHandle(file_);
    }
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    if (file_ == INVALID_HANDLE_VALUE) {
      throw EInOutError("read after close");
    }
    // ReadFile counts in a 32-bit DWORD, so one call asks for at most 1 GiB: a 3 GiB request gets
    // no more than that back.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file_, buffer, wanted, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone reports an error rather than zero bytes; both codes mean the
      // end of the data, which is 0 here.
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) {
        return 0;
      }
      throw EInOutError(Describe("read failed", error));
    }
    return got;
  }

  void Close() override {
    if (file_ == INVALID_HANDLE_VALUE) {
      return;
    }
    const HANDLE file = file_;
    // Cleared before CloseHandle, so that after a failed close neither a second Close nor the
    // destructor closes the same handle again.
    file_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file)) {
      throw EInOutError(Describe("close failed", GetLastError()));
    }
  }

 private:
  HANDLE file_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenPageFile(const std::wstring& name) {
  if (name.empty()) {
    throw EInOutError("empty page name");
  }
  // CreateFileW reads up to the first NUL, so such a name would open a shorter, different path.
  if (name.find(L'\0') != std::wstring::npos) {
    throw EInOutError("page name holds a NUL");
  }
  if (WideToCp932(name).size() > kMaxPathBytes) {
    throw EInOutError("page name longer than " + std::to_string(kMaxPathBytes) + " bytes");
  }
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw EInOutError(Describe("cannot open the page", GetLastError()));
  }
  // The source takes the handle before the checks below, so a throw from them closes it.
  auto source = std::make_unique<FileByteSource>(file);
  // Devices and pipes read like files; a directory has no bytes to read.
  if (GetFileType(file) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) {
      throw EInOutError(Describe("cannot examine the page", GetLastError()));
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      throw EInOutError("the page is a directory");
    }
  }
  return source;
}

}  // namespace fuzeki::windows_platform
