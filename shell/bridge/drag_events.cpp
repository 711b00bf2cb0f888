/*
 * Turns GTK's drag signals on a web view into window events for its page. The handlers share one
 * DragState per view, whose tracker takes positions and URIs and yields the events to send. The
 * URIs come asynchronously: motion or drop asks for them, and drag-data-received passes them to
 * the tracker. A leave is held back in an idle callback, which a following motion or drop cancels.
 */
#include "shell/bridge/drag_events.h"

#include <vector>

#include "bridge/drag_events.h"
#include "bridge/window_events.h"

namespace quillora::shell {
namespace {

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uris(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

// Belongs to the view it was made for. The destructor removes a waiting idle callback, which would
// otherwise run with a pointer to freed state.
struct DragState {
  bridge::Bridge& bridge;
  const bridge::WebViewDirectory& directory;
  std::string window_label;
  bridge::DragTracker tracker;
  guint pending_leave = 0;

  ~DragState() {
    if (pending_leave) g_source_remove(pending_leave);
  }

  void send(const std::vector<bridge::DragEmission>& emissions) const {
    for (const auto& emission : emissions) {
      (void)bridge::emit_window_event(bridge.events(), directory, window_label, emission.event, emission.payload,
                                      bridge::WebViewScope::label_rule_when_labels_match);
    }
  }

  void request_uris(GtkWidget* widget, GdkDragContext* context, guint time) {
    if (!tracker.wants_uris()) return;
    // Noted before the data is asked for, so the tracker knows of the request by the time the
    // answer arrives.
    tracker.uris_requested();
    gtk_drag_get_data(widget, context, uri_list(), time);
  }

  // GTK reports a leave right before every drop, so a leave is only sent when no drop follows.
  void cancel_pending_leave() {
    if (pending_leave) g_source_remove(pending_leave);
    pending_leave = 0;
  }
};

gboolean leave_idle_cb(gpointer data) {
  auto* state = static_cast<DragState*>(data);
  // Cleared first, because returning G_SOURCE_REMOVE ends this source and its id must not be
  // passed to g_source_remove later.
  state->pending_leave = 0;
  state->send(state->tracker.leave());
  return G_SOURCE_REMOVE;
}

gboolean view_drag_motion_cb(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, DragState* state) {
  if (!offers_uris(context)) return FALSE;
  state->cancel_pending_leave();
  state->send(state->tracker.motion(x, y));
  state->request_uris(widget, context, time);
  return FALSE;  // the web view still shows its own feedback
}

void view_drag_leave_cb(GtkWidget*, GdkDragContext* context, guint, DragState* state) {
  if (!offers_uris(context)) return;
  state->cancel_pending_leave();
  // For the sequence leave, drop, the drop handler removes this source before the main loop is
  // idle, and the page gets no leave. Cancelling above keeps at most one such source waiting.
  state->pending_leave = g_idle_add(&leave_idle_cb, state);
}

gboolean view_drag_drop_cb(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, DragState* state) {
  if (!offers_uris(context)) return FALSE;
  state->cancel_pending_leave();
  state->send(state->tracker.drop(x, y));
  // If the tracker already counts the drop as done, the drag is finished here; otherwise the URIs
  // are requested and view_drag_data_received_cb finishes it.
  if (state->tracker.dropped()) gtk_drag_finish(context, TRUE, FALSE, time);
  else state->request_uris(widget, context, time);
  return TRUE;  // handled here: the web view's own drop does not run
}

void view_drag_data_received_cb(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                guint time, DragState* state) {
  // Data of other types is left to the web view's own handler.
  if (gtk_selection_data_get_target(data) != uri_list()) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  std::vector<std::string> list;
  // The array is null when the data holds no URIs; the loop then adds nothing, g_strfreev accepts
  // null, and the tracker gets an empty list.
  for (gchar** uri = uris; uri && *uri; ++uri) list.emplace_back(*uri);
  g_strfreev(uris);
  state->send(state->tracker.uris(list));
  // URIs that arrive while the pointer is still hovering only feed the tracker. After a drop, the
  // drag is finished and the emission stopped, so the web view does not process the same data
  // again.
  if (state->tracker.dropped()) {
    gtk_drag_finish(context, TRUE, FALSE, time);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
  }
}

}  // namespace

void connect_drag_events(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory, WebKitWebView* view,
                         std::string window_label) {
  auto* state = new DragState{bridge, directory, std::move(window_label), {}, 0};
  // The view owns the state and deletes it when it is finalised, so the handlers can hold a plain
  // pointer. Connect a view only once: setting this key again deletes the state that the first
  // handlers use.
  g_object_set_data_full(G_OBJECT(view), "quillora-drag-events", state,
                         [](gpointer data) { delete static_cast<DragState*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(&view_drag_motion_cb), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(&view_drag_leave_cb), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(&view_drag_drop_cb), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(&view_drag_data_received_cb), state);
}

}  // namespace quillora::shell
