// The menu group driven from the page of a real window: menus built, shown as the window's menu
// bar and as popups, read back through GTK, activated, changed and refused.
#include "tests/shell/menu_fixture.h"

namespace menu_tests {
namespace {

// A menu bar of one submenu holding a plain item with an accelerator, a check item, an icon item,
// a separator and a predefined item; its items report to the menu's handler.
constexpr const char* file_menu = R"({kind: 'Menu', handler: channel(), options: {id: 'bar', items: [
    {id: 'file', text: 'File', items: [
      {id: 'open', text: 'Open', accelerator: '<Control>o'},
      {id: 'wrap', text: 'Word wrap', checked: true},
      {id: 'red', text: 'Red', icon: ICON},
      {item: 'Separator'},
      {item: 'Quit'}]}]}})";

// The helpers look the widgets up anew at each call and keep none, because the window's bar can be
// replaced and its items can change during a test.
class MenuGroupTest : public MenuTest {
 protected:
  // Makes the file menu and shows it as the window's menu bar; gives its rid.
  std::uint32_t show_file_menu() {
    // The menu is a script expression and not JSON, since it calls channel() in the page. The
    // capital ICON is a placeholder for the rid of an image, which is known only once the page has
    // made one.
    std::string args = file_menu;
    args.replace(args.find("ICON"), 4, std::to_string(add_image(32, 32)));
    const auto made = ok("new", args);
    // "new" answers a pair of rid and menu id.
    EXPECT_TRUE(made.is_array() && made.size() == 2 && made[1] == "bar") << made;
    const std::uint32_t rid = made.at(0);
    // Null means that the window had no menu before. Setting a later one answers the pair of the
    // menu it replaces.
    EXPECT_EQ(ok("set_as_window_menu", fmt::format("{{rid: {}}}", rid)), nullptr);
    return rid;
  }
  GtkWidget* bar() const { return window_->menu_bar(); }
  // Takes the first entry of the bar, which is File as built. After something is put in front of
  // it this gives another submenu, so such a test must find its widgets itself.
  GtkWidget* file_submenu() const { return gtk_menu_item_get_submenu(GTK_MENU_ITEM(children(bar()).at(0))); }
  // The index counts separators too: 0 is Open, 1 Word wrap, 2 Red, 3 the separator and 4 Quit. An
  // index past the end throws, which fails the test.
  GtkWidget* file_item(std::size_t index) const { return children(file_submenu()).at(index); }
};

TEST_F(MenuGroupTest, AMenuShownAsTheWindowMenuIsABarAboveTheWebView) {
  show_file_menu();
  ASSERT_TRUE(bar() && GTK_IS_MENU_BAR(bar()));
  EXPECT_EQ(texts(bar()), std::vector<std::string>{"File"});
  // The Quit item was described without a text, so its label is made from the program's name.
  EXPECT_EQ(texts(file_submenu()), (std::vector<std::string>{"Open", "Word wrap", "Red", "--", "Quit Quillora"}));

  GtkWidget* check = file_item(1);
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(check));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(check)));

  // The icon item shows the image, made no larger than a menu icon.
  GtkWidget* image = nullptr;
  // An icon item holds a box with the image and the label in it. GTK hands over the list but not
  // the widgets, so the list alone is freed.
  GList* parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(file_item(2)))));
  for (GList* part = parts; part; part = part->next)
    if (GTK_IS_IMAGE(part->data)) image = GTK_WIDGET(part->data);
  g_list_free(parts);
  ASSERT_TRUE(image);
  GdkPixbuf* pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
  ASSERT_TRUE(pixbuf);
  // The image was made 32 by 32, so 16 shows that it was scaled down for the menu.
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 16);
  EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 16);

  // The accelerator is shown beside its item.
  GList* open_parts = gtk_container_get_children(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(file_item(0)))));
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(open_parts->data), &key, &modifiers);
  g_list_free(open_parts);
  EXPECT_EQ(key, guint{GDK_KEY_o});
  EXPECT_EQ(modifiers, GDK_CONTROL_MASK);

  // Above the web view, in the same window.
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_allocated_height(bar()) > 1; }));
  // Read after the wait above because GTK gives a widget a height of 1 until it has been laid out,
  // and positions compared before that would mean nothing.
  GtkAllocation bar_area, view_area;
  gtk_widget_get_allocation(bar(), &bar_area);
  gtk_widget_get_allocation(GTK_WIDGET(view()), &view_area);
  EXPECT_EQ(gtk_widget_get_toplevel(bar()), GTK_WIDGET(window_->widget()));
  // The bar's lower edge may touch the top of the web view but not reach into it.
  EXPECT_LE(bar_area.y + bar_area.height, view_area.y);
}

TEST_F(MenuGroupTest, SettingAnotherWindowMenuAnswersTheOneItReplaces) {
  const auto first = show_file_menu();
  const auto second = ok("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'Other'}]}}");
  // This menu was described without an id, so its rid written as a string stands in: rid 7 would
  // give the id "7".
  EXPECT_EQ(second.at(1), std::to_string(second.at(0).get<std::uint32_t>())) << "the rid is the default menu id";
  // Naming the window "main" has the same effect as leaving it out when the page of "main" calls.
  // The answer is the first menu's rid together with its id "bar".
  EXPECT_EQ(ok("set_as_window_menu", fmt::format("{{rid: {}, window: 'main'}}", second.at(0).dump())),
            json::parse(fmt::format(R"([{}, "bar"])", first)));
  EXPECT_EQ(texts(bar()), std::vector<std::string>{"Other"});
}

TEST_F(MenuGroupTest, ActivationsReachThePageThroughTheHandlerChannel) {
  const auto rid = show_file_menu();
  // "items" answers a list of triples of rid, id and kind. The first at(0) picks the File entry,
  // and at(0) of that is the rid with which its own items are asked for.
  const auto file = ok("items", fmt::format("{{rid: {}, kind: 'Menu'}}", rid)).at(0);
  const auto entries = ok("items", fmt::format("{{rid: {}, kind: 'Submenu'}}", file.at(0).dump()));
  const auto open_rid = entries.at(0).at(0), wrap_rid = entries.at(1).at(0);

  // Activating the widget emits the signal that a click would, without the submenu having to be
  // open or the pointer being moved.
  gtk_menu_item_activate(GTK_MENU_ITEM(file_item(0)));
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 1; })) << heard();
  // The rid in the message is the one that "items" listed, so the page can match it to an object
  // it holds. The index beside the message is the channel's own count, which starts at 0 and is 1
  // for the next message.
  EXPECT_EQ(heard()[0], json({{"message", {{"id", "open"}, {"rid", open_rid}, {"kind", "MenuItem"}}}, {"index", 0}}));

  // A check item toggles itself and says so; the page reads the new state.
  gtk_menu_item_activate(GTK_MENU_ITEM(file_item(1)));
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 2; })) << heard();
  EXPECT_EQ(heard()[1]["message"], json({{"id", "wrap"}, {"rid", wrap_rid}, {"kind", "Check"}, {"checked", false}}));
  EXPECT_EQ(heard()[1]["index"], 1);
  EXPECT_EQ(ok("is_checked", "{rid: " + wrap_rid.dump() + "}"), false);

  // Set by the page, the widget follows and nothing is reported.
  EXPECT_EQ(ok("set_checked", "{rid: " + wrap_rid.dump() + ", checked: true}"), nullptr);
  // GTK activates a check item also when its state is set from code, so the group has to tell this
  // change from a user's; otherwise the page would hear of its own call.
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(file_item(1))));
  EXPECT_EQ(ok("is_checked", "{rid: " + wrap_rid.dump() + "}"), true);
  // A message that must not come can only be shown missing by giving it time to arrive before
  // counting again.
  tests::spin_for(100ms);
  EXPECT_EQ(heard().size(), 2u);
}

TEST_F(MenuGroupTest, ItemsAreListedFoundInsertedAndRemovedAndTheBarFollows) {
  const auto rid = show_file_menu();
  // Kept without the outer braces so that the calls below can add further arguments to it.
  const auto menu = fmt::format("rid: {}, kind: 'Menu'", rid);
  const auto file = ok("items", "{" + menu + "}").at(0);
  EXPECT_EQ(file.at(1), "file");
  EXPECT_EQ(file.at(2), "Submenu");
  const auto submenu = fmt::format("rid: {}, kind: 'Submenu'", file.at(0).dump());

  // "get" looks through submenus; a menu id that none has gives null.
  const auto red = ok("get", "{" + menu + ", id: 'red'}");
  EXPECT_EQ(red.at(1), "red");
  EXPECT_EQ(red.at(2), "Icon");
  EXPECT_EQ(ok("get", "{" + menu + ", id: 'none'}"), nullptr);

  // This puts Edit at position 0 and moves File to 1. The file_submenu helper would now give
  // Edit's submenu, so the widgets are taken from position 1 below.
  EXPECT_EQ(ok("prepend", "{" + menu + ", items: [{text: 'Edit', items: []}]}"), nullptr);
  // A pair of rid and kind names an item that exists already, while an object describes a new one.
  // The insert below mixes both and puts Red into the same submenu a second time.
  const auto red_pair = json::array({red.at(0), red.at(2)}).dump();
  EXPECT_EQ(ok("insert", "{" + submenu + ", items: [" + red_pair + ", {id: 'save', text: 'Save'}], position: 1}"),
            nullptr);
  EXPECT_EQ(texts(bar()), (std::vector<std::string>{"Edit", "File"}));
  GtkWidget* file_widget = children(bar()).at(1);
  GtkWidget* file_menu_widget = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file_widget));
  EXPECT_EQ(texts(file_menu_widget),
            (std::vector<std::string>{"Open", "Red", "Save", "Word wrap", "Red", "--", "Quit Quillora"}));

  // Answers the triple of the item taken out. Seven items become six, at positions 0 to 5, so
  // position 6 in the next call is the first one past the end; there removing gives null and not
  // an error.
  const auto removed = ok("remove_at", "{" + submenu + ", position: 0}");
  EXPECT_EQ(removed.at(1), "open");
  EXPECT_EQ(removed.at(2), "MenuItem");
  EXPECT_EQ(ok("remove_at", "{" + submenu + ", position: 6}"), nullptr) << "past the end";
  // Red stands in the submenu twice, and only the first one goes: Red, Save, Word wrap, Red
  // becomes Save, Word wrap, Red.
  EXPECT_EQ(ok("remove", "{" + submenu + ", item: " + red_pair + "}"), nullptr);
  EXPECT_EQ(texts(file_menu_widget), (std::vector<std::string>{"Save", "Word wrap", "Red", "--", "Quit Quillora"}));
  // The list kept for the page must agree with the widgets checked above: both hold five items,
  // the separator included.
  EXPECT_EQ(ok("items", "{" + submenu + "}").size(), 5u);

  // Texts and states change wherever the item is shown.
  const auto save = ok("get", "{" + menu + ", id: 'save'}").at(0).dump();
  // One change of the object must reach both what "text" reads back and the label of the widget in
  // the open bar, which is found again below.
  EXPECT_EQ(ok("set_text", "{rid: " + save + ", kind: 'MenuItem', text: 'Save as'}"), nullptr);
  EXPECT_EQ(ok("text", "{rid: " + save + ", kind: 'MenuItem'}"), "Save as");
  EXPECT_EQ(ok("set_enabled", "{rid: " + save + ", kind: 'MenuItem', enabled: false}"), nullptr);
  EXPECT_EQ(ok("is_enabled", "{rid: " + save + ", kind: 'MenuItem'}"), false);
  EXPECT_EQ(item_text(children(file_menu_widget).at(0)), "Save as");
  EXPECT_FALSE(gtk_widget_get_sensitive(children(file_menu_widget).at(0)));
  EXPECT_EQ(ok("set_icon", "{rid: " + red.at(0).dump() + ", kind: 'Icon', icon: null}"), nullptr);
}

TEST_F(MenuGroupTest, RefusalsNameWhatIsWrong) {
  const auto rid = show_file_menu();
  const auto file = ok("items", fmt::format("{{rid: {}, kind: 'Menu'}}", rid)).at(0).at(0).get<std::uint32_t>();
  const auto open = ok("get", fmt::format("{{rid: {}, kind: 'Menu', id: 'open'}}", rid)).at(0).get<std::uint32_t>();
  // An item that the page closed, and an image that it closed.
  const std::uint32_t closed_item = ok("new", "{kind: 'MenuItem', handler: channel()}").at(0);
  const auto closed = add_image(1, 1);
  // Closing drops both from the web view's table, so their rids no longer lead to anything. The
  // cases below use them to show that a closed object is refused as an unknown id.
  for (const auto rid : {closed_item, closed})
    ASSERT_EQ(tests::evaluate(view(), fmt::format("return await window.__VELTO_INTERNALS__.invoke("
                                                  "'plugin:resources|close', {{rid: {}}})", rid)),
              nullptr);
  struct Case {
    std::string command, args, error;
  };
  // The order of the names is part of the error text, so it must match the order in which the
  // kinds are listed by the code that refuses them.
  const std::string kinds = "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`";
  // Some rows fix which check comes first: set_icon on a plain item complains of the kind even
  // though its image is closed too. Inserting at position 2 is refused though there is nothing to
  // insert, since the menu holds one item and 1 is the last allowed position. A submenu may not
  // hold itself directly, nor through a new submenu described in the same call.
  const Case cases[] = {
      {"text", fmt::format("{{rid: {}, kind: 'Menu'}}", rid), "Unexpected menu kind"},
      {"text", fmt::format("{{rid: {}, kind: 'Check'}}", open), "Unexpected menu kind"},
      {"is_checked", fmt::format("{{rid: {}}}", open), "Unexpected menu kind"},
      {"set_as_window_menu", fmt::format("{{rid: {}}}", file), "Unexpected menu kind"},
      {"append", fmt::format("{{rid: {}, kind: 'MenuItem', items: []}}", open), "Unexpected menu kind"},
      {"append", fmt::format("{{rid: {}, kind: 'Submenu', items: [[{}, 'Menu']]}}", file, rid), "Unexpected menu kind"},
      {"text", fmt::format("{{rid: {}, kind: 'MenuItem'}}", closed_item),
       fmt::format("The resource id {} is invalid.", closed_item)},
      {"text", fmt::format("{{rid: {}, kind: 'MenuItem'}}", closed), fmt::format("The resource id {} is invalid.", closed)},
      {"set_icon", fmt::format("{{rid: {}, kind: 'MenuItem', icon: {}}}", open, closed), "Unexpected menu kind"},
      {"new", fmt::format("{{kind: 'Icon', handler: channel(), options: {{icon: {}}}}}", closed),
       fmt::format("The resource id {} is invalid.", closed)},
      {"text", fmt::format("{{rid: {}, kind: 'Bogus'}}", open),
       "invalid args `kind` for command `text`: unknown variant `Bogus`, expected one of " + kinds},
      {"text", "{kind: 'Menu'}", "invalid args `rid` for command `text`: command text missing required key rid"},
      {"new", "{kind: 'MenuItem', handler: channel(), options: {text: 5}}",
       "invalid args `options` for command `new`: invalid type: integer `5`, expected a string"},
      {"new", "{kind: 'Predefined', handler: channel()}", "invalid args `options` for command `new`: missing field `item`"},
      {"new", "{kind: 'MenuItem', handler: 7}", "invalid args `handler` for command `new`: invalid type: integer `7`, expected a string"},
      {"new", "{kind: 'MenuItem', handler: 'nope'}",
       "invalid channel value `nope`, expected a string in the `__CHANNEL__:ID` format"},
      {"new", "{kind: 'MenuItem', handler: channel(), options: {accelerator: '<Control>'}}",
       "menu error: `<Control>` is no accelerator: write it as GTK does, for example <Control>q or <Shift>F5"},
      {"set_accelerator", fmt::format("{{rid: {}, kind: 'MenuItem', accelerator: 'Ctrl+'}}", open),
       "menu error: `Ctrl+` is no accelerator: write it as GTK does, for example <Control>q or <Shift>F5"},
      {"append", fmt::format("{{rid: {}, kind: 'Menu', items: ['x']}}", rid),
       "invalid args `items` for command `append`: invalid type: string \"x\", expected a pair [rid, kind] or the "
       "description of a new item"},
      {"append", fmt::format("{{rid: {}, kind: 'Submenu', items: [[{}, 'Submenu']]}}", file, file),
       "menu error: a menu cannot hold itself"},
      {"append", fmt::format("{{rid: {}, kind: 'Submenu', items: [{{text: 'Inner', items: [[{}, 'Submenu']]}}]}}", file, file),
       "menu error: a menu cannot hold itself"},
      {"insert", fmt::format("{{rid: {}, kind: 'Menu', items: [], position: 2}}", rid),
       "menu error: position 2 is past the end of the menu, which holds 1 items"},
      {"remove", fmt::format("{{rid: {}, kind: 'Menu', item: [{}, 'MenuItem']}}", rid, open),
       fmt::format("menu error: the item {} is not in the menu {}", open, rid)},
      {"popup", fmt::format("{{rid: {}, kind: 'Menu', window: 'nowhere'}}", rid), "window not found"},
      {"set_as_window_menu", fmt::format("{{rid: {}, window: 'nowhere'}}", rid), "window not found"},
      {"popup", fmt::format("{{rid: {}, kind: 'Menu', at: {{x: 1}}}}", rid),
       "invalid args `at` for command `popup`: missing field `y`"},
  };
  // The whole answer is compared, so a call that succeeds by mistake fails as clearly as one with
  // another text.
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), json({{"err", c.error}})) << c.command << " " << c.args;
  // Nothing that was refused changed the bar.
  EXPECT_EQ(texts(bar()), std::vector<std::string>{"File"});
}

TEST_F(MenuGroupTest, MenusOfOneWebViewAreNotVisibleToAnother) {
  const auto rid = show_file_menu();
  auto second = open_window("second");
  ASSERT_TRUE(second);
  // A rid is looked up in the table of the web view that calls. The number is valid in "main" but
  // leads nowhere from the second window, which gets the same error as for an id that was never
  // given out.
  EXPECT_EQ(call("items", fmt::format("{{rid: {}, kind: 'Menu'}}", rid), second.get()),
            json({{"err", fmt::format("The resource id {} is invalid.", rid)}}));
  EXPECT_EQ(call("set_as_window_menu", fmt::format("{{rid: {}}}", rid), second.get()),
            json({{"err", fmt::format("The resource id {} is invalid.", rid)}}));
  // The refused call must not have given the second window a bar.
  EXPECT_EQ(second->menu_bar(), nullptr);

  // The application menu of "main" becomes the bar of the second window too; the menus it
  // replaces there are named only to the web view that made them.
  EXPECT_EQ(ok("set_as_app_menu", fmt::format("{{rid: {}}}", rid)), nullptr);
  EXPECT_EQ(texts(second->menu_bar()), std::vector<std::string>{"File"});
  const auto own = call("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'Own'}]}}", second.get());
  ASSERT_TRUE(own.contains("ok")) << own;
  const auto own_rid = fmt::format("{{rid: {}}}", own["ok"].at(0).dump());
  // The replaced menu was the application menu from "main". Its rid would mean nothing to this
  // page, so the answer is null although a menu was there.
  EXPECT_EQ(call("set_as_window_menu", own_rid, second.get()), json({{"ok", nullptr}}));
  EXPECT_EQ(call("set_as_app_menu", own_rid, second.get()), json({{"ok", nullptr}}));
  // Now the menu being replaced is this web view's own, set two calls earlier, so its rid and id
  // are answered.
  EXPECT_EQ(call("set_as_window_menu", own_rid, second.get()), json({{"ok", own["ok"]}}));
  // The application menu replaced here was made by the second window, so "main" gets null in turn.
  EXPECT_EQ(ok("set_as_app_menu", fmt::format("{{rid: {}}}", rid)), nullptr);
}

TEST_F(MenuGroupTest, AClosedWindowsMenusGoWithItsWebView) {
  auto second = open_window("second");
  ASSERT_TRUE(second);
  const auto made = call("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'A'}]}}", second.get());
  ASSERT_TRUE(made.contains("ok")) << made;
  ASSERT_TRUE(call("set_as_window_menu", "{rid: " + made["ok"].at(0).dump() + "}", second.get()).contains("ok"));
  // Watches the web view without keeping it alive. The menu lives in the web view's table and its
  // handler channel leads back to the web view, so an owning reference there would form a ring
  // that is never freed.
  std::weak_ptr<shell::WebView> web_view = second->web_view();
  second->destroy();
  // The test's own reference must go as well, or it would keep the window and its web view alive
  // and the wait below would fail.
  second.reset();
  EXPECT_TRUE(tests::spin_until([&] { return web_view.expired(); })) << "the handler channel kept its web view";
}

TEST_F(MenuGroupTest, APopupOpensAtItsPositionInTheWebViewAndGoesWhenDismissed) {
  const auto made = ok("new", "{kind: 'Menu', handler: channel(), options: {items: [{id: 'a', text: 'A'}, {text: 'B'}]}}");
  const std::uint32_t rid = made.at(0);
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->widget())); }));
  EXPECT_EQ(ok("popup", fmt::format("{{rid: {}, kind: 'Menu', at: {{x: 30, y: 40}}}}", rid)), nullptr);
  // Holding the object lets the test watch its shells, the widgets that show the menu at the
  // moment: one per open popup, none after it is dismissed.
  const auto menu = object(rid);
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1 && gtk_widget_get_mapped(menu->shells[0]); }));
  GtkWidget* popup = menu->shells[0];
  EXPECT_EQ(texts(popup), (std::vector<std::string>{"A", "B"}));

  int view_x = 0, view_y = 0, popup_x = 0, popup_y = 0;
  // The popup's place is known in screen coordinates, so the web view's corner is turned into them
  // too. A widget without a window of its own gets its parent's origin here, and its offset inside
  // that is added below.
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view())), &view_x, &view_y);
  GtkAllocation view_area;
  gtk_widget_get_allocation(GTK_WIDGET(view()), &view_area);
  if (!gtk_widget_get_has_window(GTK_WIDGET(view()))) view_x += view_area.x, view_y += view_area.y;
  gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(popup)), &popup_x, &popup_y);
  // With the view's corner at 100, 50 the popup asked for at 30, 40 should stand at 130, 90, give
  // or take two pixels.
  EXPECT_NEAR(popup_x, view_x + 30, 2);
  EXPECT_NEAR(popup_y, view_y + 40, 2);

  // A second popup takes the place of the first, which would stay on screen without the pointer.
  EXPECT_EQ(ok("popup", fmt::format("{{rid: {}, kind: 'Menu', at: {{x: 60, y: 80}}}}", rid)), nullptr);
  // One shell alone would be true of the first popup as well, so the widget must also be another
  // one.
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1 && menu->shells[0] != popup; }))
      << "the first popup is still open";
  popup = menu->shells[0];
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_mapped(popup); }));

  gtk_menu_shell_cancel(GTK_MENU_SHELL(popup));
  EXPECT_TRUE(tests::spin_until([&] { return menu->shells.empty(); })) << "a dismissed popup is destroyed";
  // Dismissing a popup chooses nothing, so the page must not have heard anything.
  EXPECT_EQ(heard(), json::array());

  // An item chosen in a popup reports and takes the popup with it.
  EXPECT_EQ(ok("popup", fmt::format("{{rid: {}, kind: 'Menu'}}", rid)), nullptr);
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1; }));
  // The last argument makes GTK close the menu as it does after a click, which is what must lead
  // to the popup being destroyed.
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu->shells[0]), children(menu->shells[0]).at(0), TRUE);
  // Both are awaited together, so the test does not depend on whether the message or the end of
  // the popup comes first.
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 1 && menu->shells.empty(); })) << heard();
  EXPECT_EQ(heard()[0]["message"]["id"], "a");
}

// The page may name any number as the position; one far outside the screen still shows the menu.
TEST_F(MenuGroupTest, APopupFarOutsideTheScreenStillOpens) {
  const auto made = ok("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'A'}]}}");
  const std::uint32_t rid = made.at(0);
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window_->widget())); }));
  // GDK takes positions as int, and converting 1e300 to one is undefined behaviour in C++, so the
  // number has to be brought into range before it gets there. Both signs are tried, one on each
  // axis.
  EXPECT_EQ(ok("popup", fmt::format("{{rid: {}, kind: 'Menu', at: {{x: 1e300, y: -1e300}}}}", rid)), nullptr);
  const auto menu = object(rid);
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1 && gtk_widget_get_mapped(menu->shells[0]); }));
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu->shells[0]));
  EXPECT_TRUE(tests::spin_until([&] { return menu->shells.empty(); }));
}

TEST_F(MenuGroupTest, AnOpenPopupGoesWithItsWindow) {
  auto second = open_window("second");
  ASSERT_TRUE(second);
  const auto made = call("new", "{kind: 'Menu', handler: channel(), options: {items: [{text: 'A'}]}}", second.get());
  ASSERT_TRUE(made.contains("ok")) << made;
  const std::uint32_t rid = made["ok"].at(0);
  // The object helper searches the table of "main", so this menu is taken from the second web
  // view's own. The reference held here keeps the object readable after its window is destroyed
  // below.
  const auto menu = *second->web_view()->resources().get<shell::menu::MenuObject>(rid);
  ASSERT_TRUE(tests::spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(second->widget())); }));
  ASSERT_EQ(call("popup", fmt::format("{{rid: {}, kind: 'Menu'}}", rid), second.get()), json({{"ok", nullptr}}));
  ASSERT_TRUE(tests::spin_until([&] { return menu->shells.size() == 1 && gtk_widget_get_mapped(menu->shells[0]); }));

  // Left open, it would hold the pointer and keyboard over a window that is gone.
  second->destroy();
  EXPECT_TRUE(tests::spin_until([&] { return menu->shells.empty(); })) << "the popup outlived its window";
}

TEST_F(MenuGroupTest, TheDefaultMenuIsTheApplicationMenuOfEveryWindow) {
  auto second = open_window("second");
  const auto made = ok("create_default", "{}");
  const auto kinds = ok("items", fmt::format("{{rid: {}, kind: 'Menu'}}", made.at(0).dump()));
  // "items" lists the top level alone: the five submenus, without what they hold.
  ASSERT_EQ(kinds.size(), 5u);
  for (const auto& triple : kinds) EXPECT_EQ(triple.at(2), "Submenu");

  EXPECT_EQ(ok("set_as_app_menu", fmt::format("{{rid: {}}}", made.at(0).dump())), nullptr);
  // The application menu was set once, from the page of "main", and both windows must show it,
  // each with a bar widget of its own.
  for (auto* window : {window_.get(), second.get()}) {
    ASSERT_TRUE(window->menu_bar());
    EXPECT_EQ(texts(window->menu_bar()), (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
  }
  GtkWidget* edit = gtk_menu_item_get_submenu(GTK_MENU_ITEM(children(window_->menu_bar()).at(1)));
  EXPECT_EQ(texts(edit), (std::vector<std::string>{"Undo", "Redo", "--", "Cut", "Copy", "Paste", "--", "Select All"}));

  // A predefined item does its own work in its window's web view.
  ASSERT_EQ(tests::evaluate(view(), "document.getElementById('field').focus(); return true"), true);
  // Position 7 is Select All, counting the two separators at 2 and 6. It acts on the field that
  // was given the focus just before.
  gtk_menu_item_activate(GTK_MENU_ITEM(children(edit).at(7)));
  // The selection is made in the web process, so the page is asked repeatedly until it shows. The
  // field holds "some text", nine characters, hence 0 to 9.
  EXPECT_TRUE(tests::spin_until([&] {
    return tests::evaluate(view(), "const f = document.getElementById('field'); return [f.selectionStart, f.selectionEnd]") ==
           json({0, 9});
  }));

  // A menu may be made without options and is then empty, so the bar of the second window has no
  // items below.
  const auto other = ok("new", "{kind: 'Menu', handler: channel()}");
  // Unlike in the test with two makers, the replaced menu belongs to the calling web view, so the
  // answer is the same pair that create_default gave.
  EXPECT_EQ(ok("set_as_app_menu", fmt::format("{{rid: {}}}", other.at(0).dump())), made);
  EXPECT_EQ(texts(second->menu_bar()), std::vector<std::string>{});
  // These two commands concern menus that macOS treats specially. Here they still answer null, so
  // a page can call them without asking which platform it runs on.
  EXPECT_EQ(ok("set_as_windows_menu_for_nsapp", fmt::format("{{rid: {}}}", other.at(0).dump())), nullptr);
  EXPECT_EQ(ok("set_as_help_menu_for_nsapp", fmt::format("{{rid: {}}}", other.at(0).dump())), nullptr);
}

TEST_F(MenuGroupTest, TheGroupsEventHookNeverPreventsAnExit) {
  // True means that the event may go on. The exit request is the case that matters, since a false
  // there would keep the program running; the other two show that the hook lets them through as
  // well.
  EXPECT_TRUE(app_->offer_event({shell::RunEvent::Kind::ready, std::nullopt}));
  EXPECT_TRUE(app_->offer_event({shell::RunEvent::Kind::exit_requested, 0}));
  EXPECT_TRUE(app_->offer_event({shell::RunEvent::Kind::exit, 0}));
}

}  // namespace
}  // namespace menu_tests
