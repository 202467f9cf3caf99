/*
 * Turns a Windows error code into a failure, taking the system's text as UTF-8 or falling back to
 * the bare number.
 */
#include "platform/windows/system_error.hpp"

#include <windows.h>

#include <string>

#include "platform/windows/wtf8.hpp"

namespace gridpack::windows {

gridpack::unexpected<Error> system_failure(std::uint32_t code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast; LocalFree has to release it.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) message = wtf8_from_utf16(std::wstring_view(text, length));
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  // Also covers a text that trimming left empty.
  if (message.empty()) message = "Windows error " + std::to_string(code);
  return fail(std::move(message));
}

}  // namespace gridpack::windows
