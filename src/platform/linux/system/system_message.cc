#include "platform/linux/system/system_message.h"

#include <libintl.h>
#include <locale.h>

#include <cstring>

namespace fuzeki::linux_platform {

std::string SystemMessage(int error) {
  // The C library translates its messages into the character set of the
  // calling thread's locale, which is ASCII in the C locale the program
  // keeps: Japanese would come out as question marks. UTF-8 is what the
  // program writes.
  static const bool bound = ::bind_textdomain_codeset("libc", "UTF-8") != nullptr;
  static_cast<void>(bound);
  // Only the messages category of the locale the environment names, where
  // the system has it.
  const locale_t messages = ::newlocale(LC_MESSAGES_MASK, "", static_cast<locale_t>(0));
  if (messages == static_cast<locale_t>(0)) return std::strerror(error);
  std::string text = ::strerror_l(error, messages);
  ::freelocale(messages);
  return text;
}

}  // namespace fuzeki::linux_platform
