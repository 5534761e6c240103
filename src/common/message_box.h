// The program's modal message boxes, as the parts of the run that talk to
// the user see them.
#pragma once

#include <string_view>

namespace fuzeki {

// Message box flags and results, with the values the desktop uses. The
// browser page's scripts take them from here: the web build writes them out
// for them (platform/web/message_box_constants.cmake).
inline constexpr unsigned kMbOk = 0x00;
inline constexpr unsigned kMbYesNo = 0x04;
inline constexpr unsigned kMbButtonMask = 0x0F;  // the bits that choose the buttons
inline constexpr unsigned kMbIconMask = 0xF0;    // the bits that choose the icon
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;

  // A modal box with the caption "Fuzeki". `text` is CP932. Returns the id
  // of the pressed button.
  virtual int ShowMessageBox(std::string_view text, unsigned flags) = 0;
};

}  // namespace fuzeki
