// The page's lines as CP932, whether the page was saved in CP932 or in UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/code_page.h"
#include "input/page_encoding.h"
#include "input/text_input.h"

namespace fuzeki {

// Reads the lines of a TextInput (its line rules apply to the bytes as they
// are) and hands them out in CP932. The bytes decide the encoding, never a
// declaration in the page: a UTF-8 byte-order mark at the start settles it as
// UTF-8 (the mark is dropped, and the page is read as if it were not there),
// otherwise the first line that is evidence either way (see LineEvidence)
// does. Lines that settle nothing but are not ASCII are held back until a
// later line settles the page, then handed out in order; at the end of the
// input, or once holding the next one would take more than kMaxHeldBytes,
// the page is CP932. A CP932 page is handed out as it is; every line of a
// UTF-8 page that holds a byte >= 0x80 is converted (Utf8LineConverter).
//
// Behind a mark, the lines are weighed as they would be without it until
// one would settle the page: a line that would settle it as UTF-8 bears the
// mark out, and nothing is weighed after it; a line that would settle it as
// CP932 fails the run (kCp932AfterMark), for such a page is CP932 text
// that a UTF-8 reading would turn into question marks. Later lines that are
// not UTF-8 are converted as any UTF-8 page's are.
//
// A hint, the encoding named by the file the page was saved in, settles what
// the bytes leave open: a page that is UTF-8 by its hint is UTF-8, not CP932,
// where the lines held back run out or overflow. It never outweighs a line
// that settles the page, so a wrong hint changes nothing there.
class PageReader {
 public:
  static constexpr std::size_t kMaxHeldBytes = 1024 * 1024;

  PageReader(TextInput& input, const CodePageConverter& converter,
             PageEncoding hint = PageEncoding::Undecided)
      : input_(input), utf8_(converter), hint_(hint) {}

  // True once the input has ended and every line held back was handed out.
  bool Ended() { return passThrough_ ? input_.Ended() : EndedInAnyState(); }

  // The next line, as TextInput::ReadLine gives it (at the end of the input
  // too) but in CP932. The text stays valid until the second call after this
  // one, so a line and the one read after it can be used together. Throws
  // the Failure above for CP932 text behind a UTF-8 mark.
  std::string_view ReadLine() { return passThrough_ ? input_.ReadLine() : ReadLineInAnyState(); }

  // How many lines of the page have been handed out: the number of the line
  // the last ReadLine gave, counted from 1 (lines held back count when they
  // are handed out). Reads after the end add nothing.
  std::uint64_t LineNumber() const { return passThrough_ ? input_.LineNumber() : lineNumber_; }

  // Undecided for as long as no line has settled it: for the whole of a page
  // that is ASCII only.
  PageEncoding Encoding() const { return encoding_; }

 private:
  bool EndedInAnyState();
  std::string_view ReadLineInAnyState();
  std::string_view ReadAndSettle(std::string& slot);
  // Drops a byte-order mark from the start of the input.
  void Start();
  // Weighs `line` of a page that began with a mark, see above.
  void ConfirmMark(std::string_view line);
  // What a page is that no line has settled.
  PageEncoding Unsettled() const {
    return hint_ == PageEncoding::Utf8 ? PageEncoding::Utf8 : PageEncoding::Cp932;
  }
  bool Queued() const { return nextHeld_ < heldEnds_.size() || settlingLinePending_; }
  // Holds `line`, which settles nothing, and reads on, holding every line,
  // until the page is settled; the line that settles it stays in the input.
  void HoldUntilSettled(std::string_view line);
  // The next held line, or else the line that settled the page.
  std::string_view HandQueued(std::string& slot);
  void ReleaseHeld();
  // `line` in CP932: converted into `slot` on a UTF-8 page, copied there when
  // `copy` is set (the input will not keep it long enough), else as it is.
  std::string_view Hand(std::string_view line, std::string& slot, bool copy);

  TextInput& input_;
  Utf8LineConverter utf8_;
  PageEncoding hint_;
  PageEncoding encoding_ = PageEncoding::Undecided;
  // Set once a CP932 page has nothing queued: the input's lines are the
  // page's lines from then on, and so are its line numbers.
  bool passThrough_ = false;
  bool atStart_ = true;
  // Set after a byte-order mark until a line bears it out.
  bool markToConfirm_ = false;
  std::uint64_t lineNumber_ = 0;  // until passThrough_ is set

  // Lines held back, one after the other, and where each ends; the next one
  // to hand out; then the line that settled the page, still in the input.
  std::string held_;
  std::vector<std::uint32_t> heldEnds_;  // held_ stays within kMaxHeldBytes
  std::size_t nextHeld_ = 0;
  bool settlingLinePending_ = false;
  std::string_view settlingLine_;

  // Lines converted or copied, used in turn.
  std::array<std::string, 2> slots_;
  std::size_t nextSlot_ = 0;
};

}  // namespace fuzeki
