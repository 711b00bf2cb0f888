#include "shell/groups/menu_widgets.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>

#include "bridge/text.h"
#include "shell/application.h"
#include "shell/gobject_ptr.h"
#include "shell/window.h"

namespace quillora::shell::menu {
namespace {

constexpr const char* shell_key = "quillora-menu-shell";
constexpr const char* item_key = "quillora-menu-item";

// Where a menu is shown: the window whose actions its predefined items take and, for a window's
// menu bar, the accelerator group in which its items' accelerators are active.
struct Place {
  Application* app = nullptr;
  std::string window_label;
  gobject_ptr<GtkAccelGroup> accel_group;  // none for popups: accelerators are only shown
};

// What a menu shell keeps: the object whose items it lists, and its place.
struct ShellData {
  std::shared_ptr<MenuObject> object;
  Place place;
};

// What a menu item widget keeps: its object, its place, the parts it updates, and the
// accelerator bound in the place's group now.
struct ItemData {
  std::shared_ptr<MenuObject> object;
  Place place;
  GtkWidget* label = nullptr;
  GtkWidget* image = nullptr;
  std::optional<Accelerator> bound;
};

void forget(std::vector<GtkWidget*>& list, GtkWidget* widget) { std::erase(list, widget); }

void shell_destroy_cb(GtkWidget* shell, ShellData* data) { forget(data->object->shells, shell); }
void item_destroy_cb(GtkWidget* item, ItemData* data) { forget(data->object->widgets, item); }

// A coordinate of the page as a whole pixel, saturated to what an int holds: the page may send
// any JSON number, and converting one out of range would be undefined.
int to_pixel(double value) {
  constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(value, lowest, highest));
}

// A pixbuf of the image, no larger than a menu icon.
gobject_ptr<GdkPixbuf> icon_pixbuf(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{4} * image.width * image.height)
    return {};
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  g_bytes_unref(bytes);
  int size = 16, ignored = 0;
  gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &size, &ignored);
  if (pixbuf && (image.width > static_cast<unsigned>(size) || image.height > static_cast<unsigned>(size))) {
    const double scale = static_cast<double>(size) / std::max(image.width, image.height);
    pixbuf = adopt(gdk_pixbuf_scale_simple(pixbuf.get(), std::max(1, static_cast<int>(image.width * scale)),
                                           std::max(1, static_cast<int>(image.height * scale)), GDK_INTERP_BILINEAR));
  }
  return pixbuf;
}

// Shows the item's accelerator and, where the place has a group, makes it active there.
void apply_accelerator(GtkWidget* widget, ItemData& data) {
  if (data.bound && data.place.accel_group)
    gtk_widget_remove_accelerator(widget, data.place.accel_group.get(), data.bound->key, data.bound->modifiers);
  data.bound.reset();
  const auto& accelerator = data.object->accelerator;
  if (data.label)
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(data.label), accelerator ? accelerator->key : 0,
                              accelerator ? accelerator->modifiers : GdkModifierType{});
  if (accelerator && data.place.accel_group) {
    gtk_widget_add_accelerator(widget, "activate", data.place.accel_group.get(), accelerator->key,
                               accelerator->modifiers, GTK_ACCEL_VISIBLE);
    data.bound = accelerator;
  }
}

void apply_state(GtkWidget* widget, ItemData& data) {
  const MenuObject& object = *data.object;
  if (data.label) gtk_label_set_text(GTK_LABEL(data.label), object.text.c_str());
  gtk_widget_set_sensitive(widget, object.enabled);
  if (object.kind == MenuKind::check && GTK_IS_CHECK_MENU_ITEM(widget))
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), object.checked);
  if (data.image) {
    auto pixbuf = object.icon ? icon_pixbuf(*object.icon) : gobject_ptr<GdkPixbuf>();
    gtk_image_set_from_pixbuf(GTK_IMAGE(data.image), pixbuf.get());
  }
  if (object.kind != MenuKind::submenu) apply_accelerator(widget, data);
}

// What a predefined item does itself, in the window of its place.
void run_predefined(PredefinedItem item, const Place& place) {
  Application& app = *place.app;
  if (item == PredefinedItem::quit) {
    app.request_exit(std::nullopt);
    return;
  }
  const auto window = app.find_window(place.window_label);
  GtkWindow* widget = window ? window->widget() : nullptr;
  if (!widget) return;
  WebKitWebView* view = window->web_view() ? window->web_view()->widget() : nullptr;
  const auto edit = [view](const char* command) {
    if (view) webkit_web_view_execute_editing_command(view, command);
  };
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(widget));
  const auto state = native ? gdk_window_get_state(native) : GdkWindowState{};
  switch (item) {
    case PredefinedItem::copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::select_all: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
    case PredefinedItem::undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::minimize: gtk_window_iconify(widget); break;
    case PredefinedItem::maximize:
      if (gtk_window_is_maximized(widget)) gtk_window_unmaximize(widget);
      else gtk_window_maximize(widget);
      break;
    case PredefinedItem::fullscreen:
      if (state & GDK_WINDOW_STATE_FULLSCREEN) gtk_window_unfullscreen(widget);
      else gtk_window_fullscreen(widget);
      break;
    case PredefinedItem::close_window: window->handle_close_request(); break;
    case PredefinedItem::about: {
      const auto& package = app.context().package;
      const auto version = package.version.to_string();
      gtk_show_about_dialog(widget, "program-name", package.name.c_str(), "version", version.c_str(), nullptr);
      break;
    }
    default: break;
  }
}

// An activation: a check item takes its widget's new state everywhere it is shown, a predefined
// item does its action, and the page hears of it on the object's handler.
void item_activate_cb(GtkMenuItem* widget, ItemData* data) {
  // The action may destroy this widget and what it keeps.
  const auto object = data->object;
  const Place place = data->place;
  if (object->syncing) return;
  if (object->kind == MenuKind::check) {
    object->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget));
    item_changed(*object);
  }
  if (object->handler) {
    nlohmann::json message = {{"id", object->id}, {"rid", object->rid}, {"kind", to_string(object->kind)}};
    if (object->kind == MenuKind::check) message["checked"] = object->checked;
    (void)object->handler->send(bridge::ChannelBody::json(bridge::to_json_text(message)));
  }
  if (object->kind == MenuKind::predefined) run_predefined(object->predefined, place);
}

GtkWidget* build_shell(GtkWidget* shell, std::shared_ptr<MenuObject> container, const Place& place);

// A menu item showing `object` in `place`, or null for an item not shown on this desktop.
GtkWidget* build_item(const std::shared_ptr<MenuObject>& object, const Place& place) {
  if (object->kind == MenuKind::predefined) {
    if (!is_shown(object->predefined)) return nullptr;
    if (object->predefined == PredefinedItem::separator) return gtk_separator_menu_item_new();
  }
  GtkWidget* widget = object->kind == MenuKind::check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  auto* data = new ItemData{object, place, nullptr, nullptr, std::nullopt};
  g_object_set_data_full(G_OBJECT(widget), item_key, data, [](gpointer p) { delete static_cast<ItemData*>(p); });

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (object->kind == MenuKind::icon) {
    data->image = gtk_image_new();
    gtk_box_pack_start(GTK_BOX(box), data->image, FALSE, FALSE, 0);
  }
  data->label = gtk_accel_label_new("");
  gtk_label_set_xalign(GTK_LABEL(data->label), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(data->label), widget);
  gtk_box_pack_start(GTK_BOX(box), data->label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(widget), box);

  if (object->kind == MenuKind::submenu) {
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), build_shell(gtk_menu_new(), object, place));
  } else {
    g_signal_connect_after(widget, "activate", G_CALLBACK(&item_activate_cb), data);
  }
  object->syncing = true;
  apply_state(widget, *data);
  object->syncing = false;
  object->widgets.push_back(widget);
  g_signal_connect(widget, "destroy", G_CALLBACK(&item_destroy_cb), data);
  return widget;
}

void fill(GtkWidget* shell, const ShellData& data) {
  for (const auto& item : data.object->items) {
    if (GtkWidget* widget = build_item(item, data.place)) {
      gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
      gtk_widget_show_all(widget);
    }
  }
}

// Makes `shell` list the items of `container` from now on.
GtkWidget* build_shell(GtkWidget* shell, std::shared_ptr<MenuObject> container, const Place& place) {
  auto* data = new ShellData{std::move(container), place};
  g_object_set_data_full(G_OBJECT(shell), shell_key, data, [](gpointer p) { delete static_cast<ShellData*>(p); });
  data->object->shells.push_back(shell);
  g_signal_connect(shell, "destroy", G_CALLBACK(&shell_destroy_cb), data);
  fill(shell, *data);
  return shell;
}

ShellData* shell_data(GtkWidget* shell) {
  return shell ? static_cast<ShellData*>(g_object_get_data(G_OBJECT(shell), shell_key)) : nullptr;
}

// Destroys a dismissed popup once the activation that may have dismissed it has run.
void popup_deactivate_cb(GtkWidget* menu, gpointer) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer menu) {
        gtk_widget_destroy(GTK_WIDGET(menu));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(menu), g_object_unref);
}

}  // namespace

std::shared_ptr<MenuObject> show_as_window_menu(Application& app, Window& window, std::shared_ptr<MenuObject> menu) {
  GtkWindow* widget = window.widget();
  if (!widget) return nullptr;
  std::shared_ptr<MenuObject> previous;
  if (const auto* old = shell_data(window.menu_bar())) {
    previous = old->object;
    gtk_window_remove_accel_group(widget, old->place.accel_group.get());
  }
  auto group = adopt(gtk_accel_group_new());
  gtk_window_add_accel_group(widget, group.get());
  window.set_menu_bar(build_shell(gtk_menu_bar_new(), std::move(menu), Place{&app, window.label(), std::move(group)}));
  return previous;
}

Result<void> popup(Application& app, Window& window, std::shared_ptr<MenuObject> menu, std::optional<WebViewPoint> at) {
  GtkWindow* toplevel = window.widget();
  GdkWindow* native = toplevel ? gtk_widget_get_window(GTK_WIDGET(toplevel)) : nullptr;
  if (!native || !gtk_widget_get_mapped(GTK_WIDGET(toplevel)))
    return fail("menu error: the window {} is not shown", window.label());
  // One popup at a time: a new one takes the pointer and keyboard from those still open, which
  // would then stay on screen with nothing to dismiss them.
  for (const auto& open : app.windows())
    if (GtkWindow* widget = open->widget())
      for (GList* menu = gtk_menu_get_for_attach_widget(GTK_WIDGET(widget)); menu; menu = menu->next)
        if (shell_data(GTK_WIDGET(menu->data))) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu->data));
  GtkWidget* popup = build_shell(gtk_menu_new(), std::move(menu), Place{&app, window.label(), {}});
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(toplevel), nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(&popup_deactivate_cb), nullptr);
  // An open popup goes with its window, rather than keeping the pointer over a window that is gone.
  g_signal_connect_object(toplevel, "destroy", G_CALLBACK(&gtk_widget_destroy), popup, G_CONNECT_SWAPPED);
  gtk_widget_show_all(popup);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0, y = 0;
  if (at) {
    // The point is in the web view; the popup is placed on the window's own surface.
    x = to_pixel(at->x), y = to_pixel(at->y);
    if (const auto& view = window.web_view(); view && view->widget())
      gtk_widget_translate_coordinates(GTK_WIDGET(view->widget()), GTK_WIDGET(toplevel), x, y, &x, &y);
  } else if (pointer) {
    gdk_window_get_device_position(native, pointer, &x, &y, nullptr);  // even outside the window
  }
  // The page's call is no input event, so the popup gets one of its own to take its grab with.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  trigger->button.window = GDK_WINDOW(g_object_ref(native));
  trigger->button.time = GDK_CURRENT_TIME;
  trigger->button.x = x;
  trigger->button.y = y;
  trigger->button.button = GDK_BUTTON_SECONDARY;
  if (pointer) gdk_event_set_device(trigger, pointer);
  const GdkRectangle rect{x, y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup), native, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // GTK shows no menu that cannot grab the pointer and keyboard, and sends no "deactivate" for it.
  if (!gtk_widget_get_visible(gtk_widget_get_toplevel(popup))) {
    gtk_widget_destroy(popup);
    return fail("menu error: the popup could not take the pointer and keyboard, which another program holds");
  }
  return {};
}

void items_changed(MenuObject& container) {
  const auto shells = container.shells;
  for (GtkWidget* shell : shells) {
    const auto* data = shell_data(shell);
    if (!data) continue;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    fill(shell, *data);
  }
}

void item_changed(MenuObject& item) {
  item.syncing = true;
  for (GtkWidget* widget : item.widgets)
    if (auto* data = static_cast<ItemData*>(g_object_get_data(G_OBJECT(widget), item_key))) apply_state(widget, *data);
  item.syncing = false;
}

}  // namespace quillora::shell::menu
