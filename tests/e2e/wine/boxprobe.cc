// A test helper for the end-to-end tests under Wine: it looks at and answers
// the program's message boxes and reads and writes the clipboard, from a
// process of its own in the same session. Output is one "key=value" per line;
// texts are given as hex bytes so that no code page touches them.
//
//   boxprobe acp                      the system's ANSI and OEM code pages
//   boxprobe box PRESS TIMEOUT_MS     waits for the "Fuzeki" box, describes it
//                                     (text, icon, buttons, owner) and presses
//                                     the button with the id PRESS (0: none)
//   boxprobe clip-get                 what the clipboard holds
//   boxprobe clip-set HEX             puts the bytes HEX on it as CF_TEXT
//   boxprobe hold FILE read|write     opens FILE like another program would,
//                                     says "held" and keeps it open until its
//                                     standard input ends
//   boxprobe session                  says "ready" and stays until its standard
//                                     input ends: the clipboard lives as long as
//                                     the Wine session, which ends with its last
//                                     program. Meanwhile it answers the commands
//                                     acp, box, clip-get and clip-set given on
//                                     its standard input, one a line, each with
//                                     its lines and "end=STATUS" (a Wine start
//                                     costs more than most looks)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Hex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hex += digits[bytes[i] >> 4];
    hex += digits[bytes[i] & 15];
  }
  return hex;
}

std::string Hex(const std::wstring& text) {
  return Hex(text.data(), text.size() * sizeof(wchar_t));
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (const wchar_t unit : text) out += unit < 0x80 ? static_cast<char>(unit) : '?';
  return out;
}

void Line(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
  std::fflush(stdout);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  return children;
}

bool IsIconControl(HWND child) {
  return ClassOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

// Pixels of `rect` on the screen as 0x00RRGGBB, row by row.
std::vector<COLORREF> Grab(HDC source, int x, int y, int width, int height) {
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  GdiFlush();
  std::vector<COLORREF> pixels(static_cast<const COLORREF*>(bits),
                               static_cast<const COLORREF*>(bits) + width * height);
  for (COLORREF& pixel : pixels) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

// A standard icon drawn the way a box draws it, on `background`.
std::vector<COLORREF> Draw(LPCWSTR id, int width, int height, COLORREF background) {
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH brush = CreateSolidBrush(background);
  RECT all{0, 0, width, height};
  FillRect(memory, &all, brush);
  DeleteObject(brush);
  HICON icon = static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, width, height, LR_SHARED));
  DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> pixels = Grab(memory, 0, 0, width, height);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

int Distance(COLORREF a, COLORREF b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                   static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

// Which standard icon the box shows, found by comparing its pixels on the
// screen with each standard icon drawn on the same background.
std::string IconOf(HWND box) {
  HWND control = nullptr;
  for (HWND child : Children(box)) {
    if (IsIconControl(child) && IsWindowVisible(child)) control = child;
  }
  if (control == nullptr) return "none";
  if (SendMessageW(control, STM_GETICON, 0, 0) == 0) return "none";
  RECT rect{};
  GetWindowRect(control, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return "none";
  HDC screen = GetDC(nullptr);
  // One pixel more on every side: the left neighbour is the background.
  const std::vector<COLORREF> around =
      Grab(screen, rect.left - 1, rect.top - 1, width + 2, height + 2);
  ReleaseDC(nullptr, screen);
  const COLORREF background = around[static_cast<std::size_t>(height / 2 + 1) * (width + 2)];
  std::vector<COLORREF> shown;
  for (int y = 1; y <= height; ++y) {
    for (int x = 1; x <= width; ++x)
      shown.push_back(around[static_cast<std::size_t>(y) * (width + 2) + x]);
  }
  const struct {
    LPCWSTR id;
    const char* name;
  } candidates[] = {{IDI_WARNING, "warning"},
                    {IDI_INFORMATION, "information"},
                    {IDI_QUESTION, "question"},
                    {IDI_ERROR, "error"}};
  std::string best = "unknown";
  std::size_t fewest = shown.size() / 20 + 1;  // at most 5% of the pixels off
  for (const auto& candidate : candidates) {
    // Icons the box draws are COLORREF 0x00BBGGRR; the grabs are 0x00RRGGBB,
    // so the background goes in swapped.
    const COLORREF fill =
        RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF);
    const std::vector<COLORREF> drawn = Draw(candidate.id, width, height, fill);
    std::size_t off = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) off += Distance(shown[i], drawn[i]) > 24;
    if (off < fewest) {
      fewest = off;
      best = candidate.name;
    }
  }
  return best;
}

HWND FindBox(DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND box = FindWindowW(L"#32770", L"Fuzeki");
    if (box != nullptr && IsWindowVisible(box)) return box;
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}

int Box(int press, DWORD timeoutMs) {
  HWND box = FindBox(timeoutMs);
  if (box == nullptr) {
    Line("box", "none");
    return 2;
  }
  Line("box", "found");
  HWND text = GetDlgItem(box, 0xFFFF);
  std::string buttons;
  HWND pressed = nullptr;
  for (HWND child : Children(box)) {
    if (ClassOf(child) == L"Static" && !IsIconControl(child) && text == nullptr) text = child;
    if (ClassOf(child) == L"Button" && IsWindowVisible(child)) {
      const int id = GetDlgCtrlID(child);
      buttons += (buttons.empty() ? "" : ",") + std::to_string(id);
      if (id == press) pressed = child;
    }
  }
  Line("text", text == nullptr ? "" : Hex(TextOf(text)));
  HWND owner = GetWindow(box, GW_OWNER);
  Line("owner", owner == nullptr ? "none" : Narrow(ClassOf(owner)));
  DWORD process = 0;
  GetWindowThreadProcessId(box, &process);
  Line("process", std::to_string(process));
  // Let the box finish painting itself before its icon is read off the screen.
  SetForegroundWindow(box);
  std::string icon = "unknown";
  for (int attempt = 0; attempt < 40 && icon == "unknown"; ++attempt) {
    RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(100);
    icon = IconOf(box);
  }
  Line("icon", icon);
  Line("buttons", buttons);
  if (press == 0) {
    Line("pressed", "none");
    return 0;
  }
  if (pressed == nullptr) {
    Line("pressed", "missing");
    return 3;
  }
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(press, BN_CLICKED), reinterpret_cast<LPARAM>(pressed));
  const DWORD start = GetTickCount();
  while (IsWindow(box)) {
    if (GetTickCount() - start > timeoutMs) {
      Line("pressed", "stuck");
      return 4;
    }
    Sleep(20);
  }
  Line("pressed", std::to_string(press));
  return 0;
}

bool OpenClipboardPatiently() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (OpenClipboard(nullptr)) return true;
    Sleep(50);
  }
  return false;
}

// The block's bytes up to and with the first NUL of `unit` bytes; all of it
// when there is none.
std::string Block(UINT format, std::size_t unit) {
  HANDLE data = GetClipboardData(format);
  if (data == nullptr) return "none";
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(data));
  if (bytes == nullptr) return "unlocked";
  const std::size_t size = GlobalSize(data);
  std::size_t end = 0;
  for (; end + unit <= size; end += unit) {
    bool zero = true;
    for (std::size_t k = 0; k < unit; ++k) zero = zero && bytes[end + k] == 0;
    if (zero) {
      end += unit;
      break;
    }
  }
  const std::string hex = Hex(bytes, std::min(end, size));
  GlobalUnlock(data);
  return hex;
}

int ClipGet() {
  Line("sequence", std::to_string(GetClipboardSequenceNumber()));
  if (!OpenClipboardPatiently()) {
    Line("clipboard", "busy");
    return 2;
  }
  std::string formats;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    formats += (formats.empty() ? "" : ",") + std::to_string(format);
  }
  Line("formats", formats);
  Line("text", Block(CF_TEXT, 1));
  Line("unicode", Block(CF_UNICODETEXT, 2));
  HANDLE locale = GetClipboardData(CF_LOCALE);
  if (locale != nullptr && GlobalSize(locale) >= sizeof(LCID)) {
    char value[16];
    std::snprintf(value, sizeof value, "%04lx", *static_cast<const LCID*>(GlobalLock(locale)));
    GlobalUnlock(locale);
    Line("locale", value);
  } else {
    Line("locale", "none");
  }
  HWND owner = GetClipboardOwner();
  CloseClipboard();
  if (owner == nullptr) {
    Line("owner", "none");
    return 0;
  }
  Line("owner", Narrow(ClassOf(owner)));
  RECT rect{};
  GetWindowRect(owner, &rect);
  Line("owner_size",
       std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top));
  Line("owner_visible", IsWindowVisible(owner) ? "1" : "0");
  Line("owner_top_level", GetAncestor(owner, GA_PARENT) == GetDesktopWindow() ? "1" : "0");
  DWORD process = 0;
  GetWindowThreadProcessId(owner, &process);
  Line("owner_process", std::to_string(process));
  return 0;
}

int ClipSet(const std::wstring& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::wcstol(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  if (!OpenClipboardPatiently()) {
    Line("clipboard", "busy");
    return 2;
  }
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
  std::memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
  GlobalUnlock(block);
  const bool set = SetClipboardData(CF_TEXT, block) != nullptr;
  if (!set) GlobalFree(block);
  CloseClipboard();
  Line("set", set ? "1" : "0");
  return set ? 0 : 2;
}

void WaitForEndOfInput() {
  char buffer[64];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
}

int Hold(const std::wstring& file, const std::wstring& mode) {
  const bool write = mode == L"write";
  HANDLE handle = CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Line("held", "no");
    return 2;
  }
  Line("held", "yes");
  WaitForEndOfInput();
  CloseHandle(handle);
  return 0;
}

// One command, as its words; `inSession` when the session asks (it has no
// hold of its own, for that needs the session's standard input).
int Command(const std::vector<std::wstring>& words, bool inSession);

// Answers the commands given on standard input until it ends.
int Session() {
  Line("session", "ready");
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
    pending.append(buffer, got);
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;
         pending.erase(0, end + 1)) {
      std::vector<std::wstring> words(1);
      for (const char c : pending.substr(0, end)) {
        if (c == ' ') {
          words.emplace_back();
        } else if (c != '\r') {
          words.back() += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
      }
      Line("end", std::to_string(Command(words, true)));
    }
  }
  return 0;
}

int Command(const std::vector<std::wstring>& words, bool inSession) {
  const std::wstring command = words.empty() ? L"" : words[0];
  const std::size_t count = words.size();
  if (command == L"acp" && count == 1) {
    Line("acp", std::to_string(GetACP()));
    Line("oemcp", std::to_string(GetOEMCP()));
    return 0;
  }
  if (command == L"box" && count == 3) {
    return Box(std::wcstol(words[1].c_str(), nullptr, 10),
               std::wcstoul(words[2].c_str(), nullptr, 10));
  }
  if (command == L"clip-get" && count == 1) return ClipGet();
  if (command == L"clip-set" && count == 2) return ClipSet(words[1]);
  if (!inSession && command == L"hold" && count == 3) return Hold(words[1], words[2]);
  if (!inSession && command == L"session" && count == 1) return Session();
  std::fprintf(stderr,
               "usage: boxprobe acp | box PRESS TIMEOUT_MS | clip-get | clip-set HEX |"
               " hold FILE read|write | session\n");
  return 64;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return Command(std::vector<std::wstring>(argv + std::min(argc, 1), argv + argc), false);
}
