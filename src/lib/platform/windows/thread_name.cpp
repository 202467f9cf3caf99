#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/thread.hpp"

namespace gridpack {

void name_this_thread(std::string_view name) {
  // SetThreadDescription exists from Windows 10 1607 on, so it is looked up
  // rather than linked: on older systems threads simply stay unnamed.
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = [] {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<SetThreadDescriptionFunction>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  }();
  if (set_description == nullptr) return;
  std::wstring wide(name.begin(), name.begin() + std::min<std::size_t>(name.size(), 15));
  static_cast<void>(set_description(GetCurrentThread(), wide.c_str()));
}

}  // namespace gridpack
