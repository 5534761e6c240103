// The X11 link over libxcb, with a deadline on every wait, the connection's
// included: the socket is connected here and handed to libxcb, so that a
// display that takes the connection and never answers cannot hold us, and a
// display that refuses us is reported in our own words.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/clipboard/x11/xcb_link.h"

struct xcb_connection_t;

namespace fuzeki::linux_platform {

class XcbDisplay : public XcbLink {
 public:
  // Connects to `display` with the cookie for it in the X authority file
  // (none when it has none). Nothing when the display cannot be reached,
  // refuses us or does not answer by `deadline`: `why` then says why, in the
  // system's or the server's words.
  static std::unique_ptr<XcbDisplay> Open(std::string_view display, Deadline deadline,
                                          std::string& why);

  XcbDisplay(const XcbDisplay&) = delete;
  XcbDisplay& operator=(const XcbDisplay&) = delete;
  ~XcbDisplay() override;

  // The connection's socket.
  int Descriptor() const;
  // After a fork, in the process that leaves the connection to the other:
  // lets go of it here without ending it. libxcb ends a connection by
  // shutting its socket down, which would end it for both; the socket's
  // number is made to name a dead one of our own first.
  void LeaveToOtherProcess();

  std::optional<std::vector<XId>> Atoms(const std::vector<std::string_view>& names,
                                        Deadline deadline) override;
  XId CreateWindow() override;
  void WatchProperties(XId window) override;
  void ChangeProperty(XId window, XId property, XId type, int format, std::string_view data,
                      bool append) override;
  void SetSelectionOwner(XId window, XId selection, XTime time) override;
  std::optional<XId> SelectionOwner(XId selection, Deadline deadline) override;
  void ConvertSelection(XId requestor, XId selection, XId target, XId property,
                        XTime time) override;
  std::optional<XProperty> TakeProperty(XId window, XId property, Deadline deadline) override;
  void SendSelectionNotify(XId requestor, XId selection, XId target, XId property,
                           XTime time) override;
  bool Flush() override;
  std::optional<XEvent> NextEvent(Deadline deadline) override;
  bool Broken() override;

 private:
  XcbDisplay(xcb_connection_t* connection, int screen);
  // The reply to request `sequence`, malloc'ed; nothing by `deadline`.
  void* Reply(unsigned sequence, Deadline deadline);

  xcb_connection_t* connection_;
  XId root_ = kNone;
};

}  // namespace fuzeki::linux_platform
