// Owning pointers for GObject and GLib resources.
//
//   auto view = shell::adopt(WEBKIT_WEB_VIEW(webkit_web_view_new()));   // takes a full reference
//   auto window = shell::adopt_floating(gtk_window_new(GTK_WINDOW_TOPLEVEL)); // sinks a floating one
//   shell::gobject_ptr<GtkWidget> copy = window;                       // another reference
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <utility>

namespace quillora::shell {

// A strong reference to a GObject (anything g_object_ref accepts). Copying takes a reference,
// destruction drops one.
template <typename T>
class gobject_ptr {
 public:
  gobject_ptr() = default;
  gobject_ptr(std::nullptr_t) {}
  gobject_ptr(const gobject_ptr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  gobject_ptr(gobject_ptr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  gobject_ptr& operator=(gobject_ptr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~gobject_ptr() {
    if (object_) g_object_unref(object_);
  }

  // Takes over a reference the caller owns.
  [[nodiscard]] static gobject_ptr adopt(T* object) {
    gobject_ptr result;
    result.object_ = object;
    return result;
  }
  // Takes a new reference (sinking a floating one) to an object the caller does not own.
  [[nodiscard]] static gobject_ptr retain(T* object) {
    gobject_ptr result;
    result.object_ = object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr;
    return result;
  }

  [[nodiscard]] T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives up ownership of the reference without dropping it.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }
  void reset() { gobject_ptr().swap(*this); }
  void swap(gobject_ptr& other) noexcept { std::swap(object_, other.object_); }

  friend bool operator==(const gobject_ptr& a, const gobject_ptr& b) { return a.object_ == b.object_; }

 private:
  T* object_ = nullptr;
};

// Takes over a full reference (the result of a `*_new` that does not return a floating one).
template <typename T>
[[nodiscard]] gobject_ptr<T> adopt(T* object) {
  return gobject_ptr<T>::adopt(object);
}
// Takes ownership of a new object whose reference may be floating (widgets): sinks it.
template <typename T>
[[nodiscard]] gobject_ptr<T> adopt_floating(T* object) {
  if (object && g_object_is_floating(object)) return gobject_ptr<T>::adopt(static_cast<T*>(g_object_ref_sink(object)));
  return gobject_ptr<T>::adopt(object);
}

// GError, freed when dropped.
struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using gerror_ptr = std::unique_ptr<GError, GErrorDeleter>;

// Memory from g_malloc (strings and arrays), freed with g_free.
struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using gchar_ptr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace quillora::shell
