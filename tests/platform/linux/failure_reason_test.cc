/*
 * Checks the two steps from a caught exception to a message for the user. ReasonOfFailure sorts an
 * exception_ptr into a ReasonKind with a subject and a detail, helped by a flag that says whether
 * the page was still being opened. RenderReason then turns that reason into one line of English or
 * Japanese.
 */
#include "platform/linux/failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include "common/errors.h"
#include "platform/linux/record_output.h"

namespace fuzeki::linux_platform {
namespace {

// Makes an exception_ptr from a value, so the table can list failures without a try block for
// each. The pointer holds the type E itself, which lets ReasonOfFailure tell the classes apart.
template <typename E>
std::exception_ptr Thrown(E failure) {
  return std::make_exception_ptr(std::move(failure));
}

TEST(ReasonOfFailureTest, KindFromTheFailureAndTheSystemsMessage) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    // When true, this outweighs the exception's type: even a plain runtime_error becomes
    // kCannotOpen.
    bool opening;
    ReasonKind kind;
    std::string subject;
    std::string detail;
  };
  // The "cannot open 'a.html': " prefix is cut because the sentence says it already, whereas
  // "read: " stays. kNoMove, kEmptyComment and kOutOfMemory drop the exception's message since
  // their sentence is enough. For a write, the detail is the system's text for the errno value. A
  // thrown int and a null pointer both end as kOther with nothing to add.
  const Case cases[] = {
      {"open", Thrown(EInOutError("cannot open 'a.html': No such file or directory")), true,
       ReasonKind::kCannotOpen, "", "No such file or directory"},
      {"open long name", Thrown(EInOutError("page name longer than 259 bytes")), true,
       ReasonKind::kCannotOpen, "", "page name longer than 259 bytes"},
      {"open, any failure", Thrown(std::runtime_error("odd")), true, ReasonKind::kCannotOpen, "",
       "odd"},
      {"read", Thrown(EInOutError("read: Input/output error")), false, ReasonKind::kCannotRead, "",
       "read: Input/output error"},
      {"no move", Thrown(EAbort("the page holds no move")), false, ReasonKind::kNoMove, "", ""},
      {"number", Thrown(EConvertError("'1 ' is not a valid integer value")), false,
       ReasonKind::kBadNumber, "", "'1 ' is not a valid integer value"},
      {"position", Thrown(EPositionError("empty position text")), false, ReasonKind::kBadPosition,
       "", "empty position text"},
      {"comment", Thrown(ECommentError("empty comment text")), false, ReasonKind::kEmptyComment, "",
       ""},
      {"write", Thrown(EOutputError("out/a.kif", ENOSPC)), false, ReasonKind::kCannotWrite,
       "out/a.kif", "No space left on device"},
      {"memory", Thrown(std::bad_alloc()), false, ReasonKind::kOutOfMemory, "", ""},
      {"other", Thrown(std::logic_error("surprise")), false, ReasonKind::kOther, "", "surprise"},
      {"not an exception", Thrown(42), false, ReasonKind::kOther, "", ""},
      {"nothing", nullptr, false, ReasonKind::kOther, "", ""},
  };
  for (const Case& c : cases) {
    // One loop covers the whole table, so the case name is streamed into each check to show which
    // row failed.
    const FailureReason reason = ReasonOfFailure(c.failure, c.opening);
    EXPECT_EQ(reason.kind, c.kind) << c.name;
    EXPECT_EQ(reason.subject, c.subject) << c.name;
    EXPECT_EQ(reason.detail, c.detail) << c.name;
  }
}

TEST(RenderReasonTest, SentenceThenTheSystemsMessage) {
  const FailureReason open{ReasonKind::kCannotOpen, "", "No such file or directory"};
  EXPECT_EQ(RenderReason(open, MessageLanguage::kEnglish),
            "cannot open the page: No such file or directory");
  EXPECT_EQ(RenderReason(open, MessageLanguage::kJapanese),
            "ページを開けません: No such file or directory");
  const FailureReason write{ReasonKind::kCannotWrite, "out/a.kif", "Permission denied"};
  EXPECT_EQ(RenderReason(write, MessageLanguage::kEnglish),
            "cannot write out/a.kif: Permission denied");
  EXPECT_EQ(RenderReason(write, MessageLanguage::kJapanese),
            "out/a.kif に書き込めません: Permission denied");
  // With no detail the sentence stands alone, without a trailing colon.
  EXPECT_EQ(RenderReason({ReasonKind::kNoMove, "", ""}, MessageLanguage::kEnglish),
            "the page holds no move");
}

TEST(RenderReasonTest, EveryKindSaysSomethingOfItsOwn) {
  // The kinds are listed by hand, so a new ReasonKind is covered only once it is added here.
  const ReasonKind kinds[] = {ReasonKind::kCannotOpen,  ReasonKind::kCannotRead,
                              ReasonKind::kNoMove,      ReasonKind::kBadNumber,
                              ReasonKind::kBadPosition, ReasonKind::kEmptyComment,
                              ReasonKind::kCannotWrite, ReasonKind::kSameTarget,
                              ReasonKind::kOutOfMemory, ReasonKind::kOther};
  for (const MessageLanguage language : {MessageLanguage::kEnglish, MessageLanguage::kJapanese}) {
    std::set<std::string> seen;
    for (const ReasonKind kind : kinds) {
      // The subject is the same for every kind and the detail is empty, so two kinds can differ
      // only by their own sentence.
      const std::string text = RenderReason({kind, "x.kif", ""}, language);
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find('\n'), std::string::npos);
      EXPECT_TRUE(seen.insert(text).second) << text;
    }
  }
}

}  // namespace
}  // namespace fuzeki::linux_platform
