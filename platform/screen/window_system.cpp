/*
 * Summarizes the window system as one byte string and lists the top-level windows to compose.
 * WindowSystemState packs each window's fields raw, then the focus and the modal stack.
 * WindowsInZOrder puts visible parentless windows with a canvas first, then visible modal windows
 * last, in stack order.
 */
#include "screen/window_system.h"

#include <algorithm>

namespace screen {

std::string WindowSystemState() {
  std::string state;
  auto add = [&](const void* data, size_t size) { state.append(static_cast<const char*>(data), size); };
  auto number = [&](uintptr_t value) { add(&value, sizeof value); };
  for (user::Window* window : user::AllWindows()) {
    number(reinterpret_cast<uintptr_t>(window->handle));
    number(window->style);
    // The four flags share one number, at bits 1, 2, 4 and 8.
    number(static_cast<uintptr_t>(window->checked) | (window->replaceOnType ? 2u : 0u) |
           (window->needsPaint ? 4u : 0u) | (window->pressed ? 8u : 0u));
    number(window->caret);
    add(&window->rect, sizeof window->rect);
    // The length goes ahead of the text, so a text's bytes can't be taken for the fields after it.
    number(window->text.size());
    state += window->text;
    number(window->extra.size());
    if (!window->extra.empty()) add(window->extra.data(), window->extra.size());
  }
  number(reinterpret_cast<uintptr_t>(user::FocusSlot()));
  for (user::Window* window : user::ModalStack()) number(reinterpret_cast<uintptr_t>(window));
  return state;
}

std::vector<user::Window*> WindowsInZOrder() {
  std::vector<user::Window*> order;
  const auto& modal = user::ModalStack();
  for (user::Window* window : user::AllWindows())
    if (!window->parent && window->canvas && IsWindowVisible(window->handle) &&
        std::find(modal.begin(), modal.end(), window) == modal.end())
      order.push_back(window);
  for (user::Window* window : modal)
    if (IsWindowVisible(window->handle)) order.push_back(window);
  return order;
}

}  // namespace screen
