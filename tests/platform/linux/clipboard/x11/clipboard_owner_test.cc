/*
 * Plays the X server and the other clients against a ClipboardOwner, with no real display. Each
 * test sets up the fake link, hands the owner hand-made events through Handle or queues them for
 * Serve, then compares what the link recorded: property writes, notifies, watched windows and
 * conversions. An owner answers requests after Take has succeeded, so most tests start from
 * Owning. The records pile up in one link for the whole test, which is why they are cleared just
 * before the step under test. Stall times are passed in as arguments, so no test has to wait for
 * them.
 */
#include "platform/linux/clipboard/x11/clipboard_owner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <optional>

#include "platform/linux/clipboard/x11/fake_xcb_link.h"

namespace fuzeki::linux_platform {
namespace {

using ::testing::ElementsAre;
using testing::FakeXcbLink;
using ::testing::IsEmpty;
using testing::PropertyChange;
using testing::SelectionNotify;
using Clock = ClipboardOwner::Clock;

// Two windows of other clients. They must differ, because hand-overs to both can run at once on
// the same property.
constexpr XId kRequestor = 0x800001;
constexpr XId kOtherRequestor = 0x900001;
// The time at which Owning takes the selection; times of requests are judged against it.
constexpr XTime kTime = 1000;
// Far enough ahead that no call given this deadline should reach it, even on a slow machine.
const Deadline kSoon = Clock::now() + std::chrono::hours(1);
const std::string kJapanese = "\xe5\x85\x88\xe6\x89\x8b";  // UTF-8, not ASCII

// The bytes of a format 32 property: four for each item, in the byte order of the host.
// Items({10}) is thus 4 bytes long, not the two digits.
std::string Items(std::vector<std::uint32_t> items) {
  std::string bytes(items.size() * 4, '\0');
  std::memcpy(bytes.data(), items.data(), bytes.size());
  return bytes;
}

class ClipboardOwnerTest : public ::testing::Test {
 protected:
  // The atoms come from the same link that the tests ask by name, so atoms_.utf8String and
  // link_.Atom("UTF8_STRING") are the same number and can be compared.
  void SetUp() override { atoms_ = *SelectionAtoms::Intern(link_, kSoon); }

  // `text` must outlive the owner.
  ClipboardOwner Make(std::string_view text, std::size_t piece = ClipboardOwner::kPiece) {
    // Owns nothing until Take is called. The ten seconds are how long a requestor may leave a
    // piece untaken before DropStalled gives it up.
    return ClipboardOwner(link_, atoms_, FakeXcbLink::kWindow, text, piece,
                          std::chrono::seconds(10));
  }

  // An owner that has taken the selection at kTime.
  ClipboardOwner Owning(std::string_view text, std::size_t piece = ClipboardOwner::kPiece) {
    ClipboardOwner owner = Make(text, piece);
    // EXPECT and not ASSERT, since an ASSERT returns without a value and does not compile in a
    // function that returns an owner.
    EXPECT_EQ(owner.Take(kTime, kSoon), ClipboardOwner::Claim::kOwned);
    return owner;
  }

  // A request the owner should answer: its own window, the clipboard selection, and one tick after
  // owning. Tests spoil one field at a time to see it refused.
  XEvent Request(XId target, XId property, XTime time = kTime + 1, XId requestor = kRequestor) {
    XEvent request;
    request.type = XEvent::Type::kSelectionRequest;
    request.time = time;
    request.owner = FakeXcbLink::kWindow;
    request.requestor = requestor;
    request.selection = atoms_.clipboard;
    request.target = target;
    request.property = property;
    return request;
  }

  // In a hand-over by pieces the requestor deletes the property once it has read it, and that
  // deletion asks for the next piece. The window is therefore the requestor's, not the owner's.
  XEvent Deleted(XId property, XId window = kRequestor) {
    XEvent deleted;
    deleted.type = XEvent::Type::kPropertyNotify;
    deleted.window = window;
    deleted.property = property;
    deleted.deleted = true;
    return deleted;
  }

  // What the server sends the old owner when another client takes the clipboard.
  XEvent Clear() {
    XEvent clear;
    clear.type = XEvent::Type::kSelectionClear;
    clear.owner = FakeXcbLink::kWindow;
    clear.selection = atoms_.clipboard;
    clear.time = kTime + 5;
    return clear;
  }

  FakeXcbLink link_;
  SelectionAtoms atoms_;
  // Must stay below link_: members are initialised in the order they are declared, and this one
  // already asks the link for an atom.
  const XId property_ = link_.Atom("XSEL_DATA");
};

TEST_F(ClipboardOwnerTest, LearnsTheServerTimeFromAChangeOfItsOwnWindow) {
  ClipboardOwner owner = Make("record");
  // A change of some other property first: not the one it waits for.
  XEvent other;
  // Same window and same kind of event, but another property. An owner that took the first change
  // it saw would return 5 instead of 777.
  other.type = XEvent::Type::kPropertyNotify;
  other.window = FakeXcbLink::kWindow;
  other.property = property_;
  other.time = 5;
  link_.events.push_back(other);
  link_.clock = 777;
  EXPECT_EQ(owner.ServerTime(kSoon), 777u);
  // The write carries no data. It is made for the event it causes, in which the server states its
  // time.
  EXPECT_THAT(link_.changes, ElementsAre(PropertyChange{FakeXcbLink::kWindow, atoms_.clock,
                                                        atoms_.integer, 32, "", true}));
}

TEST_F(ClipboardOwnerTest, NoServerTimeWhenTheServerDoesNotReportIt) {
  // Without a clock the fake has no time to report, and the result must be empty rather than a
  // made-up time.
  link_.clock.reset();
  EXPECT_EQ(Make("record").ServerTime(kSoon), std::nullopt);
}

TEST_F(ClipboardOwnerTest, OwnsOnlyWhenTheServerNamesItsWindow) {
  {
    ClipboardOwner owner = Make("record");
    EXPECT_EQ(owner.Take(kTime, kSoon), ClipboardOwner::Claim::kOwned);
    // Done means there is nothing left to serve, so it is false while the selection is held and
    // true at once after a failed claim.
    EXPECT_FALSE(owner.Done());
    EXPECT_THAT(link_.ownerships, ElementsAre(std::pair<XId, XTime>{FakeXcbLink::kWindow, kTime}));
  }
  {
    // The server now names another window as the owner, so the claim was lost even though it was
    // sent.
    link_.otherOwner = 0x123;
    ClipboardOwner owner = Make("record");
    EXPECT_EQ(owner.Take(kTime, kSoon), ClipboardOwner::Claim::kRefused);
    EXPECT_TRUE(owner.Done());
  }
  {
    // otherOwner is still set from the block above, yet the result is kNoAnswer: without a reply
    // nobody can tell who owns the selection.
    link_.ownerAnswers = false;
    ClipboardOwner owner = Make("record");
    EXPECT_EQ(owner.Take(kTime, kSoon), ClipboardOwner::Claim::kNoAnswer);
    EXPECT_TRUE(owner.Done());
  }
}

// What the clipboard's owner offers before we take it, and what is kept of
// it.
TEST_F(ClipboardOwnerTest, ReadsTheClipboardsTextBeforeTakingIt) {
  constexpr XId kPrevious = 0x600001;
  const XId utf8 = link_.Atom("UTF8_STRING");
  const XId string = link_.Atom("STRING");
  struct Case {
    const char* name;
    XId owner;
    // The property that the clipboard's owner leaves as its answer; empty when it offers no text.
    std::optional<XProperty> conversion;
    std::deque<std::string> pieces;
    // Whether the owner reacts to the conversion at all, as opposed to refusing it.
    bool converts;
    // The text kept. An empty string is a text too, and differs from no text.
    std::optional<std::string> text;
  };
  // In the case in pieces, the INCR property announces 6 bytes, "abc" and "def" bring them, and
  // the empty piece marks the end, giving "abcdef".
  const std::vector<Case> cases = {
      {"nobody owns it", kNone, {}, {}, true, std::nullopt},
      {"text", kPrevious, XProperty{utf8, 8, kJapanese}, {}, true, kJapanese},
      {"empty text", kPrevious, XProperty{utf8, 8, ""}, {}, true, ""},
      {"in pieces",
       kPrevious,
       XProperty{link_.Atom("INCR"), 32, Items({6})},
       {"abc", "def", ""},
       true,
       "abcdef"},
      {"ASCII as STRING", kPrevious, XProperty{string, 8, "abc"}, {}, true, "abc"},
      // STRING is Latin-1, which does not read as UTF-8.
      {"Latin-1 as STRING", kPrevious, XProperty{string, 8, "\xa9"}, {}, true, std::nullopt},
      {"no text offered", kPrevious, std::nullopt, {}, true, std::nullopt},
      {"no answer from the owner", kPrevious, XProperty{utf8, 8, "abc"}, {}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The link is shared by all the cases, so each sets every field again, and the log of
    // conversions is emptied to hold this case's alone.
    link_.owners[atoms_.clipboard] = c.owner;
    link_.conversion = c.conversion;
    link_.pieces = c.pieces;
    link_.ownerConverts = c.converts;
    link_.conversions.clear();
    const std::optional<HeldContent> held =
        ReadClipboard(link_, atoms_, FakeXcbLink::kWindow, kTime, kSoon);
    // A result is there even when nobody owns the clipboard or its text cannot be had. An empty
    // result is kept for the server not naming an owner, as checked after the loop.
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->owned, c.owner != kNone);
    EXPECT_EQ(held->text, c.text);
    if (c.owner == kNone) {
      // With no owner there is nobody to ask, so no conversion is sent.
      EXPECT_THAT(link_.conversions, IsEmpty());
    } else {
      // UTF8_STRING is what is asked for, even in the cases where the owner answers with STRING.
      EXPECT_THAT(link_.conversions,
                  ElementsAre(SelectionNotify{FakeXcbLink::kWindow, atoms_.clipboard, utf8,
                                              atoms_.held, kTime}));
    }
  }
  link_.ownerAnswers = false;
  EXPECT_EQ(ReadClipboard(link_, atoms_, FakeXcbLink::kWindow, kTime, kSoon), std::nullopt)
      << "the server does not say who owns it";
}

TEST_F(ClipboardOwnerTest, ServesAnotherTextInsteadOnceTold) {
  ClipboardOwner owner = Owning(kJapanese);
  const std::string other = "abc";
  // The selection is not taken again. Changing to an ASCII text also changes the targets: STRING,
  // which the Japanese text could not offer, is now answered and listed.
  owner.ServeInstead(other);
  link_.changes.clear();
  owner.Handle(Request(atoms_.string, property_), Clock::now());
  owner.Handle(Request(atoms_.targets, property_), Clock::now());
  EXPECT_THAT(link_.changes,
              ElementsAre(PropertyChange{kRequestor, property_, atoms_.string, 8, "abc", false},
                          PropertyChange{kRequestor, property_, atoms_.atom, 32,
                                         Items({atoms_.targets, atoms_.timestamp, atoms_.utf8String,
                                                atoms_.text, atoms_.string}),
                                         false}));
}

// One request and how it is answered.
struct AnswerCase {
  std::string name;
  std::string text;
  // Atoms are given by name here, since the table is built before there is a link to number them.
  std::string target;
  // The property written (empty type: none, and the request refused).
  std::string type;
  int format = 8;
  std::string data;  // for format 32: the atom names or "time", joined by ','
};

class ClipboardOwnerAnswerTest : public ClipboardOwnerTest,
                                 public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ClipboardOwnerAnswerTest, AnswersTheTargetsItOffersAndRefusesTheRest) {
  const AnswerCase& c = GetParam();
  ClipboardOwner owner = Owning(c.text);
  link_.changes.clear();
  const XId target = link_.Atom(c.target);
  owner.Handle(Request(target, property_), Clock::now());
  // A refusal writes nothing, but the requestor is still told, with kNone as the property, so that
  // it does not wait for an answer.
  if (c.type.empty()) {
    EXPECT_THAT(link_.changes, IsEmpty());
    EXPECT_THAT(link_.notifies, ElementsAre(SelectionNotify{kRequestor, atoms_.clipboard, target,
                                                            kNone, kTime + 1}));
    return;
  }
  std::string data = c.data;
  if (c.format == 32) {
    std::vector<std::uint32_t> items;
    std::string_view rest = c.data;
    // Cuts one name off the front at a time: for "TARGETS,TIMESTAMP", 7 characters are the name
    // and 8 are removed. The last name has no comma after it, and min keeps the cut within what is
    // left.
    while (!rest.empty()) {
      const std::string_view name = rest.substr(0, rest.find(','));
      rest.remove_prefix(std::min(rest.size(), name.size() + 1));
      items.push_back(name == "time" ? kTime : link_.Atom(name));
    }
    data = Items(items);
  }
  EXPECT_THAT(link_.changes, ElementsAre(PropertyChange{kRequestor, property_, link_.Atom(c.type),
                                                        c.format, data, false}));
  EXPECT_THAT(link_.notifies, ElementsAre(SelectionNotify{kRequestor, atoms_.clipboard, target,
                                                          property_, kTime + 1}));
}

// STRING is listed in TARGETS for the ASCII text and left out for the Japanese one, in step with
// the rows where STRING itself is answered or refused. A line end of "\r\n" passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Targets, ClipboardOwnerAnswerTest,
    ::testing::Values(
        AnswerCase{"TargetsOfAJapaneseText", kJapanese, "TARGETS", "ATOM", 32,
                   "TARGETS,TIMESTAMP,UTF8_STRING,TEXT"},
        AnswerCase{"TargetsOfAnAsciiTextIncludeString", "abc", "TARGETS", "ATOM", 32,
                   "TARGETS,TIMESTAMP,UTF8_STRING,TEXT,STRING"},
        AnswerCase{"TimestampIsTheTimeOfOwning", "abc", "TIMESTAMP", "INTEGER", 32, "time"},
        AnswerCase{"Utf8String", kJapanese, "UTF8_STRING", "UTF8_STRING", 8, kJapanese},
        AnswerCase{"TextIsGivenAsUtf8", kJapanese, "TEXT", "UTF8_STRING", 8, kJapanese},
        AnswerCase{"StringOfAnAsciiText", "abc\r\n", "STRING", "STRING", 8, "abc\r\n"},
        // STRING is Latin-1: UTF-8 bytes would read as other characters.
        AnswerCase{"StringOfAJapaneseTextIsRefused", kJapanese, "STRING", "", 8, ""},
        AnswerCase{"OtherTargetsAreRefused", "abc", "image/png", "", 8, ""},
        AnswerCase{"MultipleIsRefused", "abc", "MULTIPLE", "", 8, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(ClipboardOwnerTest, RequestsItCannotAnswerAreRefused) {
  struct Case {
    const char* name;
    // Spoils one field of a request that would otherwise be answered, so a refusal can have no
    // other cause.
    std::function<void(XEvent&)> change;
    bool owning = true;
  };
  const std::vector<Case> cases = {
      {"from before the time of owning", [](XEvent& r) { r.time = kTime - 1; }},
      {"for another selection", [&](XEvent& r) { r.selection = link_.Atom("PRIMARY"); }},
      {"for another window", [](XEvent& r) { r.owner = 0x77; }},
      {"before owning", [](XEvent&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.changes.clear();
    link_.notifies.clear();
    ClipboardOwner owner = c.owning ? Owning("abc") : Make("abc");
    // Cleared again because making the owner may have written properties of its own; what is left
    // to compare comes from the request.
    link_.changes.clear();
    XEvent request = Request(atoms_.utf8String, property_);
    c.change(request);
    owner.Handle(request, Clock::now());
    EXPECT_THAT(link_.changes, IsEmpty());
    // Exactly one notify, with no property: a refused request is answered once, not dropped.
    ASSERT_EQ(link_.notifies.size(), 1u);
    EXPECT_EQ(link_.notifies[0].property, kNone);
  }
}

// The server's clock wraps every 49.7 days; a request is as late as the
// conventions count it, across the wrap too.
TEST_F(ClipboardOwnerTest, RequestTimesAreComparedAcrossTheWrap) {
  struct Case {
    const char* name;
    XTime since;
    XTime request;
    bool answered;
  };
  // The difference is taken modulo 2^32, and below 0x80000000 it counts as later. 0x10 -
  // 0xFFFFFF00 is 0x110, so answered; 0xFFFFFF00 - 0x10 is 0xFFFFFEF0, so refused; 0x8000000F -
  // 0x10 is 0x7FFFFFFF, the largest difference that still counts as later.
  const std::vector<Case> cases = {
      {"just after the wrap", 0xFFFFFF00, 0x10, true},
      {"at the time of owning, just before the wrap", 0xFFFFFF00, 0xFFFFFF00, true},
      {"before owning, just before the wrap", 0xFFFFFF00, 0xFFFFFE00, false},
      {"before owning, across the wrap", 0x10, 0xFFFFFF00, false},
      {"almost half the circle later", 0x10, 0x8000000F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link_.notifies.clear();
    // The owner learns its time of owning from the server, so setting the clock here is what
    // places it before or after the wrap.
    link_.clock = c.since;
    ClipboardOwner owner = Make("abc");
    const std::optional<XTime> now = owner.ServerTime(kSoon);
    ASSERT_EQ(now, c.since);
    ASSERT_EQ(owner.Take(*now, kSoon), ClipboardOwner::Claim::kOwned);
    owner.Handle(Request(atoms_.utf8String, property_, c.request), Clock::now());
    ASSERT_EQ(link_.notifies.size(), 1u);
    EXPECT_EQ(link_.notifies[0].property, c.answered ? property_ : kNone);
  }
}

TEST_F(ClipboardOwnerTest, ARequestAtCurrentTimeIsAnswered) {
  ClipboardOwner owner = Owning("abc");
  // kCurrentTime is zero and stands for "now". Compared as a plain time it would fall before kTime
  // and be refused, so it needs a case of its own.
  owner.Handle(Request(atoms_.utf8String, property_, kCurrentTime), Clock::now());
  ASSERT_EQ(link_.notifies.size(), 1u);
  EXPECT_EQ(link_.notifies[0].property, property_);
}

TEST_F(ClipboardOwnerTest, ARequestorThatNamesNoPropertyGetsTheTargetsOwn) {
  ClipboardOwner owner = Owning("abc");
  link_.changes.clear();
  // The target's atom then serves as the property too. The notify must name it, because kNone
  // there would mean a refusal.
  owner.Handle(Request(atoms_.utf8String, kNone), Clock::now());
  EXPECT_THAT(link_.changes, ElementsAre(PropertyChange{kRequestor, atoms_.utf8String,
                                                        atoms_.utf8String, 8, "abc", false}));
  EXPECT_THAT(link_.notifies,
              ElementsAre(SelectionNotify{kRequestor, atoms_.clipboard, atoms_.utf8String,
                                          atoms_.utf8String, kTime + 1}));
}

TEST_F(ClipboardOwnerTest, ATextOfOnePieceGoesWhole) {
  // Four bytes with pieces of four: the limit is inclusive. No deletion has to be awaited, so the
  // requestor's window is not watched.
  ClipboardOwner owner = Owning("abcd", 4);
  link_.changes.clear();
  owner.Handle(Request(atoms_.utf8String, property_), Clock::now());
  EXPECT_THAT(link_.changes, ElementsAre(PropertyChange{kRequestor, property_, atoms_.utf8String, 8,
                                                        "abcd", false}));
  EXPECT_THAT(link_.watched, IsEmpty());
}

TEST_F(ClipboardOwnerTest, ALongerTextGoesInPiecesEachAfterTheLastWasTaken) {
  // Ten bytes in pieces of four: first an INCR property with the size 10, then "abcd", "efgh" and
  // "ij", then an empty piece that marks the end.
  ClipboardOwner owner = Owning("abcdefghij", 4);
  link_.changes.clear();
  const auto now = Clock::now();
  owner.Handle(Request(atoms_.utf8String, property_), now);
  // Without watching the requestor's window the server would not report its deletions, and the
  // hand-over would stop after the announcement.
  EXPECT_THAT(link_.watched, ElementsAre(kRequestor));
  EXPECT_THAT(link_.notifies,
              ElementsAre(SelectionNotify{kRequestor, atoms_.clipboard, atoms_.utf8String,
                                          property_, kTime + 1}));
  // A new value (our own piece arriving) is no sign to go on.
  XEvent arrived = Deleted(property_);
  arrived.deleted = false;
  owner.Handle(arrived, now);
  // Four deletions bring four writes: the first is of the INCR announcement, the other three are
  // of the pieces with data.
  for (int taken = 0; taken < 4; ++taken) owner.Handle(Deleted(property_), now);
  const auto piece = [&](std::string data) {
    return PropertyChange{kRequestor, property_, atoms_.utf8String, 8, std::move(data), false};
  };
  EXPECT_THAT(link_.changes, ElementsAre(PropertyChange{kRequestor, property_, atoms_.incr, 32,
                                                        Items({10}), false},
                                         piece("abcd"), piece("efgh"), piece("ij"), piece("")));
  // The hand-over is over once the empty piece is written, so there is no stall left to wait for.
  EXPECT_FALSE(owner.NextStall().has_value());
  // Once the empty piece is sent, a further deletion writes nothing.
  owner.Handle(Deleted(property_), now);
  EXPECT_EQ(link_.changes.size(), 5u);
}

TEST_F(ClipboardOwnerTest, AHandOverUnderWayOutlivesTheSelection) {
  ClipboardOwner owner = Owning("abcdef", 4);
  const auto now = Clock::now();
  owner.Handle(Request(atoms_.utf8String, property_), now);
  // Losing the selection stops new requests but not the hand-over already begun, so Done stays
  // false.
  owner.Handle(Clear(), now);
  EXPECT_FALSE(owner.Done());
  owner.Handle(Deleted(property_), now);
  owner.Handle(Deleted(property_), now);
  EXPECT_FALSE(owner.Done());
  // The first two deletions brought "abcd" and "ef". This one brings the empty piece, after which
  // nothing is left to serve.
  owner.Handle(Deleted(property_), now);
  EXPECT_TRUE(owner.Done());
  // Asked again after losing it: refused.
  link_.notifies.clear();
  owner.Handle(Request(atoms_.utf8String, property_), now);
  EXPECT_EQ(link_.notifies.at(0).property, kNone);
}

TEST_F(ClipboardOwnerTest, HandOversToTwoRequestorsGoSideBySide) {
  ClipboardOwner owner = Owning("abcdef", 4);
  const auto now = Clock::now();
  owner.Handle(Request(atoms_.utf8String, property_), now);
  // The same property name on another window: the two hand-overs must be told apart by window,
  // each with its own position in the text. TEXT is asked for here, and is sent as UTF8_STRING.
  owner.Handle(Request(atoms_.text, property_, kTime + 2, kOtherRequestor), now);
  link_.changes.clear();
  owner.Handle(Deleted(property_, kOtherRequestor), now);
  owner.Handle(Deleted(property_), now);
  // The second requestor gets "ef" while the first is still at "abcd", so neither waits for the
  // other.
  owner.Handle(Deleted(property_, kOtherRequestor), now);
  EXPECT_THAT(
      link_.changes,
      ElementsAre(PropertyChange{kOtherRequestor, property_, atoms_.utf8String, 8, "abcd", false},
                  PropertyChange{kRequestor, property_, atoms_.utf8String, 8, "abcd", false},
                  PropertyChange{kOtherRequestor, property_, atoms_.utf8String, 8, "ef", false}));
}

TEST_F(ClipboardOwnerTest, AStalledOrVanishedRequestorIsGivenUp) {
  ClipboardOwner owner = Owning("abcdef", 4);
  const auto now = Clock::now();
  owner.Handle(Request(atoms_.utf8String, property_), now);
  owner.Handle(Request(atoms_.utf8String, property_, kTime + 2, kOtherRequestor),
               now + std::chrono::seconds(5));
  // With the selection gone, Done depends on the two hand-overs alone.
  owner.Handle(Clear(), now);
  // The earlier of the two limits: the first request runs out at 10 seconds, the second, begun at
  // 5, at 15.
  EXPECT_EQ(owner.NextStall(), now + std::chrono::seconds(10));
  owner.DropStalled(now + std::chrono::seconds(9));
  EXPECT_FALSE(owner.Done());
  // A hand-over is dropped at its limit, not just after it. The second one stays, and its limit
  // becomes the next.
  owner.DropStalled(now + std::chrono::seconds(10));
  EXPECT_EQ(owner.NextStall(), now + std::chrono::seconds(15));
  // The other one's window goes: the server says so with an error.
  XEvent gone;
  gone.type = XEvent::Type::kError;
  gone.window = kOtherRequestor;
  owner.Handle(gone, now);
  EXPECT_TRUE(owner.Done());
}

TEST_F(ClipboardOwnerTest, OnlyItsOwnSelectionClearEndsTheServing) {
  ClipboardOwner owner = Owning("abc");
  XEvent other = Clear();
  other.selection = link_.Atom("PRIMARY");
  owner.Handle(other, Clock::now());
  // Starts again from a proper clear, so that the window is the one thing wrong this time.
  other = Clear();
  other.owner = 0x55;
  owner.Handle(other, Clock::now());
  EXPECT_FALSE(owner.Done());
  owner.Handle(Clear(), Clock::now());
  EXPECT_TRUE(owner.Done());
}

TEST_F(ClipboardOwnerTest, ServesUntilAnotherClientOwnsTheSelection) {
  ClipboardOwner owner = Owning("abc");
  // The text fits in one piece, so no hand-over is open when the clear arrives, and Serve can
  // return there without touching the third event.
  link_.events = {Request(atoms_.utf8String, property_), Clear(),
                  Request(atoms_.targets, property_)};
  owner.Serve();
  ASSERT_EQ(link_.notifies.size(), 1u);
  EXPECT_EQ(link_.notifies[0].target, atoms_.utf8String);
  EXPECT_EQ(link_.events.size(), 1u);  // the request after the clear is left
}

}  // namespace
}  // namespace fuzeki::linux_platform
