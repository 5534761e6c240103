#include "input/page_reader.h"

#include "common/errors.h"

namespace fuzeki {

void PageReader::Start() {
  if (!atStart_) return;
  atStart_ = false;
  if (input_.DropLeading(kUtf8ByteOrderMark)) {
    encoding_ = PageEncoding::Utf8;
    markToConfirm_ = true;
  }
}

void PageReader::ConfirmMark(std::string_view line) {
  switch (WeighLine(line, utf8_)) {
    case LineEvidence::Utf8:
      markToConfirm_ = false;
      break;
    case LineEvidence::Cp932:
      throw Failure(FailureKind::kCp932AfterMark, "Shift_JIS text after a UTF-8 byte-order mark");
    case LineEvidence::None:
    case LineEvidence::Either:
      break;
  }
}

bool PageReader::EndedInAnyState() {
  Start();
  return !Queued() && input_.Ended();
}

std::string_view PageReader::ReadLineInAnyState() {
  if (!EndedInAnyState()) ++lineNumber_;
  std::string& slot = slots_[nextSlot_];
  nextSlot_ ^= 1;
  const std::string_view line = ReadAndSettle(slot);
  passThrough_ = encoding_ == PageEncoding::Cp932 && !Queued();
  return line;
}

std::string_view PageReader::ReadAndSettle(std::string& slot) {
  if (!Queued()) {
    const std::string_view line = input_.ReadLine();
    if (encoding_ != PageEncoding::Undecided) {
      if (markToConfirm_) ConfirmMark(line);
      return Hand(line, slot, false);
    }
    switch (WeighLine(line, utf8_)) {
      case LineEvidence::None:
        // Where it lies, however long: lines held back after it are copied
        // and released one by one, so the input keeps this one meanwhile.
        return Hand(line, slot, false);
      case LineEvidence::Cp932:
        encoding_ = PageEncoding::Cp932;
        return Hand(line, slot, false);
      case LineEvidence::Utf8:
        encoding_ = PageEncoding::Utf8;
        return Hand(line, slot, false);
      case LineEvidence::Either:
        HoldUntilSettled(line);
        break;
    }
  }
  return HandQueued(slot);
}

void PageReader::HoldUntilSettled(std::string_view line) {
  for (;;) {
    // `line` settles nothing. Each held line counts with one byte for its
    // end, so that empty lines fill the limit too.
    if (held_.size() + heldEnds_.size() + line.size() + 1 > kMaxHeldBytes) {
      encoding_ = Unsettled();
      break;
    }
    held_ += line;
    heldEnds_.push_back(static_cast<std::uint32_t>(held_.size()));
    // So the line handed out before the held ones stays where it is.
    input_.ReleaseLastLine();
    if (input_.Ended()) {
      encoding_ = Unsettled();
      return;
    }
    line = input_.ReadLine();
    const LineEvidence evidence = WeighLine(line, utf8_);
    if (evidence == LineEvidence::Cp932 || evidence == LineEvidence::Utf8) {
      encoding_ = evidence == LineEvidence::Utf8 ? PageEncoding::Utf8 : PageEncoding::Cp932;
      break;
    }
  }
  // No further line is read from the input before this one is handed out,
  // so the input keeps it where it is.
  settlingLine_ = line;
  settlingLinePending_ = true;
}

std::string_view PageReader::HandQueued(std::string& slot) {
  if (nextHeld_ == heldEnds_.size()) {
    settlingLinePending_ = false;
    return Hand(settlingLine_, slot, false);
  }
  const std::size_t begin = nextHeld_ == 0 ? 0 : heldEnds_[nextHeld_ - 1];
  const std::string_view line = std::string_view(held_).substr(begin, heldEnds_[nextHeld_] - begin);
  ++nextHeld_;
  const std::string_view handed = Hand(line, slot, true);
  if (nextHeld_ == heldEnds_.size()) ReleaseHeld();  // the line is in the slot
  return handed;
}

std::string_view PageReader::Hand(std::string_view line, std::string& slot, bool copy) {
  if (encoding_ == PageEncoding::Utf8 && HasNonAscii(line)) {
    slot.clear();
    utf8_.Append(line, slot);
    return slot;
  }
  if (copy) {
    slot.assign(line);
    return slot;
  }
  return line;
}

void PageReader::ReleaseHeld() {
  std::string().swap(held_);
  std::vector<std::uint32_t>().swap(heldEnds_);
  nextHeld_ = 0;
}

}  // namespace fuzeki
