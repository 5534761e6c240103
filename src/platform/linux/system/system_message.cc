#include "platform/linux/system/system_message.h"

#include <libintl.h>
#include <locale.h>

#include <cstring>

namespace fuzeki::linux_platform {
namespace {

// A locale with only the messages category of `name`, or none when the
// system does not have it.
locale_t MessagesLocale(const char* name) {
  // The C library translates its messages into the character set of the
  // calling thread's locale, which is ASCII in the C locale the program
  // keeps: Japanese would come out as question marks. UTF-8 is what the
  // program writes.
  static const bool bound = ::bind_textdomain_codeset("libc", "UTF-8") != nullptr;
  static_cast<void>(bound);
  return ::newlocale(LC_MESSAGES_MASK, name, static_cast<locale_t>(0));
}

}  // namespace

std::string SystemMessageIn(int error, const char* locale) {
  const locale_t messages = MessagesLocale(locale);
  if (messages == static_cast<locale_t>(0)) return std::strerror(error);
  std::string text = ::strerror_l(error, messages);
  ::freelocale(messages);
  return text;
}

std::string SystemMessage(int error) { return SystemMessageIn(error, ""); }

}  // namespace fuzeki::linux_platform
