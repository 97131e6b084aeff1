// The window under a display: the page served from caldra://app/, invoke through the stub
// handler, the policy at work, navigation refused, a snapshot with colour, and the window's
// size and the no-display exit as seen from outside.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/window_hooks.hpp"
#include "window_page.hpp"
#include "window_stub.hpp"

namespace vop::shell::testing {
namespace {

namespace fs = std::filesystem;

// An empty DISPLAY counts as no display, the same as an unset one.
bool has_display() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// A macro rather than a function because GTEST_SKIP and FAIL return from the function they stand
// in: here that must be the test body, or the test would go on without a display.
#define REQUIRE_DISPLAY()                                                                                        \
    do {                                                                                                         \
        if (!has_display()) {                                                                                    \
            if (kXvfbMissing) GTEST_SKIP() << "xvfb-run is missing: run scripts/setup to install xvfb";          \
            FAIL() << "no DISPLAY: run the window tests through ctest, which wraps them in xvfb-run";            \
        }                                                                                                        \
    } while (0)

#ifdef VOP_NO_XVFB_RUN
constexpr bool kXvfbMissing = true;
#else
constexpr bool kXvfbMissing = false;
#endif

// The web engine's helper processes can outlive the window by a moment and still be
// writing their shader cache, so a folder that will not go at once is tried again.
void remove_settled(const fs::path& root) {
    // 100 tries with 50 ms between them make the five seconds of the message. A folder that does
    // not exist is no error for remove_all, so SetUp can call this before the folder was ever
    // made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::error_code failed;
        fs::remove_all(root, failed);
        if (!failed) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the test folder " << root << " could not be removed within five seconds";
}

// Every test keeps its website data and caches in a folder of its own.
class WindowTest : public ::testing::Test {
protected:
    // The process id and the test's name keep test programs that run side by side apart. The
    // variables are set before a window opens or a probe starts, and a probe inherits them through
    // fork and execl, so its data lands under the same root.
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("caldra-window-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        remove_settled(root_);
        fs::create_directories(root_ / "cache");
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    }
    void TearDown() override {
        // Joined first, so that no thread of a "later" call is still answering when the next test
        // begins.
        join_stub_threads();
        remove_settled(root_);
    }
    fs::path root_;
};

// Runs the window until `body` is done with the loaded page; answers the window's exit status.
int with_page(const std::function<void(WebKitWebView*)>& body) {
    guint guard = g_timeout_add_seconds(180, [](gpointer) -> gboolean {
        ADD_FAILURE() << "the page did not load within three minutes";
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
    WindowHooks hooks;
    hooks.loaded = [&](WebKitWebView* view) {
        // The guard covers the load alone. It has to go before `body` runs, because `body` spins
        // the same main loop and a slow group of checks would otherwise set it off. The zero tells
        // the code after open_window that nothing is left to remove.
        g_source_remove(guard);
        guard = 0;
        body(view);
        // The view goes with its toplevel, so whatever a test wants to check after with_page must
        // be copied out inside `body`.
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    };
    const int status = open_window(stub_handler(), hooks);
    if (guard) g_source_remove(guard);
    return status;
}

// One window serves each group of checks: a window start costs far more than a check.
struct PageCheck {
    // Only the pointer is kept, so the text must outlive the check; string literals do.
    const char* what;
    std::string body;    // an async function's body, run in the page
    std::string answer;  // the JSON of what it returns
};

// The checks run one after another in the same page, so what one leaves behind is there for the
// next. Nothing is asserted here: the answers are compared after the window has closed.
std::vector<std::string> run_checks(WebKitWebView* view, const std::vector<PageCheck>& checks) {
    std::vector<std::string> answers;
    for (const PageCheck& check : checks) answers.push_back(page_call(view, check.body));
    return answers;
}

// The count comes first because `answers` stays empty when the page never loaded; the ASSERT then
// leaves this function before the loop could index past its end.
void expect_answers(const std::vector<PageCheck>& checks, const std::vector<std::string>& answers) {
    ASSERT_EQ(answers.size(), checks.size());
    for (std::size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(answers[i], checks[i].answer) << checks[i].what;
}

// The text of the call doubles as the check's description. "invoke('methods')" becomes the body
// "const invoke = window.caldraShell.core.invoke; return await invoke('methods');".
PageCheck invoke_check(const char* call, std::string answer) {
    return {call, std::string("const invoke = window.caldraShell.core.invoke; return await ") + call + ";",
            std::move(answer)};
}

TEST_F(WindowTest, ThePageReachesTheHandlerThroughInvoke) {
    REQUIRE_DISPLAY();
    // Answers are JSON, so a string comes back in quotes with its inner quotes escaped. The long
    // echo sends 1 << 20 = 1048576 characters and the prefix "echo|" adds 5, which makes 1048581.
    // The order matters in two places: the echo after the throw shows that calls still work then,
    // and the attempt to replace the shell object stands last, where a success could not spoil the
    // other checks.
    const std::vector<PageCheck> checks = {
        {"the page's footer names the signer", R"(
            // The page may still be mounting when the check starts.
            const signer = () => document.getElementById('ca-signer')?.textContent ?? '';
            for (let i = 0; i < 400 && !signer().startsWith('Signs as '); ++i)
                await new Promise((r) => setTimeout(r, 25));
            return signer();)",
         std::string("\"Signs as ") + std::string(stub_did).substr(0, 32) + "… (this computer’s key)\""},
        invoke_check("invoke('lint', '{\"qasm\":\"OPENQASM 3;\"}')", R"("lint|{\"qasm\":\"OPENQASM 3;\"}")"),
        invoke_check("invoke('plan_job', {request: '{}', n: 2})", R"("plan_job|{\"request\":\"{}\",\"n\":2}")"),
        invoke_check("invoke('methods')", R"("methods|{}")"),
        invoke_check("invoke('draw', 'not json: raw bytes')", R"("draw|not json: raw bytes")"),
        invoke_check("invoke('save_program', '\\u03c8 \\u27e8Z0\\u27e9')", "\"save_program|\u03c8 \u27e8Z0\u27e9\""),
        invoke_check("invoke('later', 'x')", R"("later:x")"),
        invoke_check("Promise.all([invoke('later', '1'), invoke('echo', '2')]).then((a) => a.join(','))",
                     R"("later:1,echo|2")"),
        invoke_check("invoke('echo', 'a'.repeat(1 << 20)).then((t) => t.length)", "1048581"),
        invoke_check("invoke('refuse', '{}').then(() => 'answered', (e) => [e instanceof Error, e.message])",
                     std::string("[true,\"") + stub_refusal + "\"]"),
        invoke_check("Promise.all([invoke('offthread', 'a'), invoke('offthread', 'b')]).then((a) => a.join(','))",
                     R"("offthread:a,offthread:b")"),
        invoke_check("invoke('twice', '{}')", R"("first")"),
        invoke_check("invoke('throw', '{}').then(() => 'answered', (e) => e.message)",
                     R"("the command failed: the stub broke")"),
        invoke_check("invoke('echo', 'after a throw')", R"("echo|after a throw")"),
        {"the page cannot replace the shell object", R"(
            try { window.caldraShell = {}; } catch (e) {}
            try { window.caldraShell.core.invoke = () => 'fake'; } catch (e) {}
            return await window.caldraShell.core.invoke('echo', 'real');)",
         R"("echo|real")"},
    };
    std::string uri;
    std::vector<std::string> answers;
    // The address is copied into a string while the view still lives; the comparison waits until
    // the window is gone.
    EXPECT_EQ(with_page([&](WebKitWebView* view) {
                  uri = webkit_web_view_get_uri(view);
                  answers = run_checks(view, checks);
              }),
              0);
    EXPECT_EQ(uri, "caldra://app/index.html");
    expect_answers(checks, answers);
}

TEST_F(WindowTest, ThePolicyRefusesInlineScriptsAndTheSchemeServesOnlyTheTable) {
    REQUIRE_DISPLAY();
    // The violation listeners are added before the act that should be refused, since the event is
    // not repeated for late listeners. The first check gives up after 3 seconds with 'none', which
    // fails its startsWith test, then waits 200 ms more so that the image's error handler would
    // have had time to run. In the worker check the false is part of the reply: the id 1 coming
    // back shows that the script loaded and answered.
    const std::vector<PageCheck> checks = {
        {"an injected inline script and an inline handler do not run", R"(
            const refused = new Promise((r) => document.addEventListener('securitypolicyviolation',
                (e) => r(e.effectiveDirective), { once: true }));
            const script = document.createElement('script');
            script.textContent = 'window.inlineRan = true;';
            document.body.appendChild(script);
            const handler = document.createElement('img');
            handler.setAttribute('onerror', 'window.handlerRan = true;');
            handler.src = 'missing.png';
            document.body.appendChild(handler);
            const directive = await Promise.race([refused, new Promise((r) => setTimeout(() => r('none'), 3000))]);
            await new Promise((r) => setTimeout(r, 200));
            return [directive.startsWith('script-src'), window.inlineRan === true, window.handlerRan === true];)",
         "[true,false,false]"},
        {"the page reaches no other origin", R"(
            const refused = new Promise((r) => document.addEventListener('securitypolicyviolation',
                (e) => r(e.effectiveDirective), { once: true }));
            const fetched = await fetch('https://example.com/jobs').then(() => 'fetched', () => 'refused');
            return [fetched, await refused];)",
         R"(["refused","connect-src"])"},
        {"the worker loads from the page's own origin, as a module too", R"(
            const ask = (options) => new Promise((ok) => {
                const worker = new Worker('worker.js', options);
                worker.onmessage = (e) => { worker.terminate(); ok([e.data.id, e.data.ok]); };
                worker.onerror = (e) => ok('failed: ' + e.message);
                worker.postMessage({ id: 1 });
            });
            return [await ask(undefined), await ask({ type: 'module' })];)",
         R"([[1,false],[1,false]])"},
        {"the scheme serves the table, typed, the page under its policy", R"(
            const look = async (path) => {
                const r = await fetch(path);
                return [r.status, r.headers.get('content-type'), r.headers.get('content-security-policy') !== null];
            };
            return [await look('/'), await look('/caldra.css'), await look('/worker.js'), await look('/missing.js')];)",
         R"([[200,"text/html; charset=utf-8",true],[200,"text/css; charset=utf-8",false],)"
         R"([200,"text/javascript; charset=utf-8",false],[404,"text/plain; charset=utf-8",false]])"},
    };
    std::vector<std::string> answers;
    with_page([&](WebKitWebView* view) { answers = run_checks(view, checks); });
    expect_answers(checks, answers);
}

TEST_F(WindowTest, NavigationAwayAndNewWindowsAreRefused) {
    REQUIRE_DISPLAY();
    std::string outcome, uri;
    with_page([&](WebKitWebView* view) {
        // The page tries first: a script's new window, a clicked link with a target of its own,
        // and a change of its own location. Had the last one gone through, the script would have
        // lost its document and could not return the expected answer.
        outcome = page_call(view, R"(
            const opened = window.open('caldra://app/index.html');
            const a = document.createElement('a');
            a.href = 'https://example.com/'; a.target = '_blank'; document.body.appendChild(a); a.click();
            location.href = 'data:text/html,<p>elsewhere</p>';
            await new Promise((r) => setTimeout(r, 300));
            return [opened === null, location.href];)");
        // Then the embedding side tries, with a web address, a local file and the page's own
        // scheme under another host. The last shows that a matching scheme alone is not enough.
        for (const char* away : {"https://example.com/", "file:///etc/hostname", "caldra://other/index.html"}) {
            webkit_web_view_load_uri(view, away);
            // A load is only started by the call above; the pause lets the main loop carry it to
            // its refusal before the next one, and before the address is read.
            spin_for_ms(300);
        }
        uri = webkit_web_view_get_uri(view);
    });
    EXPECT_EQ(outcome, R"([true,"caldra://app/index.html"])");
    EXPECT_EQ(uri, "caldra://app/index.html");
}

// The visible region of the page as an image; null when the snapshot failed.
cairo_surface_t* snapshot(WebKitWebView* view) {
    // An animation frame callback runs before its frame is painted. The second one therefore comes
    // after the first frame's turn, so that recent changes to the page are in the picture.
    page_call(view, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));");
    struct Shot {
        bool done = false;
        cairo_surface_t* surface = nullptr;
    } shot;
    webkit_web_view_get_snapshot(
        view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<Shot*>(data);
            // No error is asked for: a failed snapshot leaves the surface null, and that is what
            // callers test.
            s->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            s->done = true;
        },
        &shot);
    spin_until(shot.done, 20);
    // cairo wants a flush before the pixels are read directly through the surface's data pointer,
    // as pixels_apart does.
    if (shot.surface) cairo_surface_flush(shot.surface);
    // The caller owns the surface and has to destroy it.
    return shot.surface;
}

// Counts distinct pixel values, but stops after the row in which the count passes 16. The result
// is exact up to 16 and above that means only "more than 16"; a file that cannot be read as PNG
// gives 0.
std::size_t colours_of_png(const fs::path& png) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return 0;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    // The stride is the length of a row in bytes and may exceed width * 4, so rows are stepped in
    // bytes before the cast to 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::set<uint32_t> colours;
    for (int y = 0; y < height && colours.size() <= 16; ++y)
        for (int x = 0; x < width; ++x) colours.insert(reinterpret_cast<const uint32_t*>(data + y * stride)[x]);
    cairo_surface_destroy(image);
    return colours.size();
}

TEST_F(WindowTest, TheWindowIsCaldraAt1440By960NotBlankAndNoSmallerThan720By560) {
    REQUIRE_DISPLAY();
    const fs::path png = root_ / "snapshot.png";
    std::string title;
    int width = 0, height = 0, shot_width = 0, shot_height = 0, small_width = 0, small_height = 0;
    with_page([&](WebKitWebView* view) {
        GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
        title = gtk_window_get_title(window);
        // Read before the resize below, both for the check of the opening size and as the value
        // the wait loop compares against.
        gtk_window_get_size(window, &width, &height);

        if (cairo_surface_t* shot = snapshot(view)) {
            shot_width = cairo_image_surface_get_width(shot);
            shot_height = cairo_image_surface_get_height(shot);
            cairo_surface_write_to_png(shot, png.c_str());
            cairo_surface_destroy(shot);
        }

        // Far below the expected minimum on both sides, so the size that results is the window's
        // lower limit and not the one asked for.
        gtk_window_resize(window, 300, 200);
        // The window manager answers when it will: wait for the size to change, not for a time.
        for (int i = 0; i < 600; ++i) {
            spin_for_ms(50);
            gtk_window_get_size(window, &small_width, &small_height);
            // The first change ends the wait. At 600 rounds of 50 ms, a window that never changes
            // holds the test for about 30 seconds and then fails the size checks with its old
            // size.
            if (small_width != width || small_height != height) break;
        }
    });
    EXPECT_EQ(title, "Caldra");
    EXPECT_EQ(width, 1440);
    EXPECT_EQ(height, 960);
    // An ASSERT, since copy_file would throw on a missing source. The copy is made here because
    // TearDown removes the folder with the original.
    ASSERT_TRUE(fs::exists(png)) << "no snapshot";
    if (const char* keep = std::getenv("VOP_WINDOW_SNAPSHOT")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    EXPECT_EQ(shot_width, 1440);
    EXPECT_EQ(shot_height, 960);
    // A blank page has a single colour; text with smoothed edges on a few coloured areas soon
    // passes 16.
    EXPECT_GT(colours_of_png(png), 16u);
    EXPECT_EQ(small_width, 720);
    EXPECT_EQ(small_height, 560);
}

// A cell of the glyph sheet the page draws: where it lies in the snapshot.
struct Cell {
    // Rounded page coordinates of the top left corner and the size, used directly as pixels of the
    // snapshot. That holds while one CSS pixel is one snapshot pixel.
    int x = 0, y = 0, w = 0, h = 0;
};

// How many pixels of two cells of one size differ clearly in a colour channel.
int pixels_apart(cairo_surface_t* image, const Cell& a, const Cell& b) {
    // Positions are not checked against the image here; the caller has to make sure that both
    // cells lie inside it.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(data + y * stride)[x]; };
    int apart = 0;
    for (int dy = 0; dy < std::min(a.h, b.h); ++dy)
        for (int dx = 0; dx < std::min(a.w, b.w); ++dx) {
            const uint32_t p = at(a.x + dx, a.y + dy), q = at(b.x + dx, b.y + dy);
            // Shifts 0, 8 and 16 visit the three colour bytes and leave out the top one. White
            // 0xFFFFFFFF against black 0xFF000000 differs by 255 in the first byte and counts; 200
            // against 160 differs by 40 and does not. The break keeps a pixel that differs in
            // several channels from counting more than once.
            for (int shift = 0; shift < 24; shift += 8) {
                if (std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)) > 48) {
                    ++apart;
                    break;
                }
            }
        }
    return apart;
}

// Every character beyond ASCII that the page's text holds (hidden parts such as the debugger's
// ⏮ and ⏭ too), drawn alone in a cell in the font of the element it stands in, beside the
// missing-glyph box of that font: two codepoints that no font has, which must draw alike.
constexpr const char* kGlyphSheet = R"(
    const fonts = new Map();
    const walker = document.createTreeWalker(document.getElementById('caldra'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const style = getComputedStyle(node.parentElement);
        const font = style.fontWeight + ' 24px ' + style.fontFamily;
        const chars = fonts.get(font) ?? new Set();
        for (const c of node.data) if (c.codePointAt(0) > 0x7f && !/\s/u.test(c)) chars.add(c);
        fonts.set(font, chars);
    }
    const sheet = document.createElement('div');
    sheet.style.cssText = 'position:fixed;inset:0;z-index:2147483647;background:#fff;color:#000;overflow:hidden;' +
        'display:flex;flex-wrap:wrap;align-content:flex-start';
    const cells = [];
    const cell = (font, text) => {
        const span = document.createElement('span');
        span.textContent = text;
        span.style.cssText = 'display:inline-block;width:36px;height:36px;line-height:36px;text-align:center;' +
            'overflow:hidden;font:' + font;
        sheet.append(span);
        return span;
    };
    for (const [font, chars] of fonts) {
        if (!chars.size) continue;
        const box = cell(font, '\u{10FFFD}'), other = cell(font, '\u{10FFFC}'), blank = cell(font, '');
        for (const c of chars) cells.push({ font, c, box, other, blank, span: cell(font, c) });
    }
    document.body.append(sheet);
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const place = (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height].map(Math.round); };
    return { lang: document.documentElement.lang,
             cells: cells.map((k) => ({ font: k.font, c: k.c, box: place(k.box), other: place(k.other), blank: place(k.blank),
                                       at: place(k.span) })) };)";

TEST_F(WindowTest, TheSimplifiedChinesePageDrawsEveryGlyphNotTheMissingGlyphBox) {
    REQUIRE_DISPLAY();
    std::string sheet;
    cairo_surface_t* image = nullptr;
    with_page([&](WebKitWebView* view) {
        // The reload is put off with a timer so that this call can still return its answer;
        // reloading at once could tear down the script in the middle of the call. The stored
        // locale is what the page reads on its next start.
        page_call(view, "localStorage.setItem('vop.caldra.locale', 'zh-CN'); setTimeout(() => location.reload(), 0);");
        // A loaded machine may still be reloading when the sheet is drawn: the call then ends
        // without an answer, and is made again once the page stands.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Until the element exists the answer is at best "zh-CN"; the plus sign comes with it,
            // so the loop waits for the language and for the mounted page together. The pauses
            // alone add up to 2400 * 50 ms, two minutes, for one attempt.
            for (int i = 0; i < 2400; ++i) {
                spin_for_ms(50);
                if (page_call(view, "return document.documentElement.lang + (document.getElementById('ca-debug-last') ? '+' : '');") ==
                    "\"zh-CN+\"")
                    break;
            }
            // The script lays a white sheet over the whole page and leaves it there for the
            // snapshot. For a font with characters to show it puts down the two missing
            // codepoints, an empty cell and then the characters, and it answers with the place of
            // each cell, so the picture and the list must come from the same page.
            sheet = page_call(view, kGlyphSheet);
            // With exceptions turned off, an answer such as "timeout" or "throw: ..." parses to a
            // discarded value, which is no object, and the next attempt follows.
            if (nlohmann::json::parse(sheet, nullptr, false).is_object()) break;
        }
        // Taken while the view still exists; the image itself outlives the window and is examined
        // afterwards.
        image = snapshot(view);
    });
    ASSERT_NE(image, nullptr) << "no snapshot";
    // Written ahead of the checks on the sheet, so the picture is there to look at when one of
    // them fails.
    if (const char* keep = std::getenv("VOP_WINDOW_GLYPHS")) cairo_surface_write_to_png(image, keep);
    const auto found = nlohmann::json::parse(sheet, nullptr, false);
    ASSERT_TRUE(found.is_object()) << sheet;
    EXPECT_EQ(found["lang"], "zh-CN");
    const auto& cells = found["cells"];
    // The order x, y, width, height is the one in which the sheet's script lists a rectangle.
    const auto cell_of = [](const nlohmann::json& at) { return Cell{at[0], at[1], at[2], at[3]}; };
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    std::string drawn, boxes;
    bool debugger_glyphs[2] = {false, false};
    for (const auto& c : cells) {
        const Cell box = cell_of(c["box"]), other = cell_of(c["other"]), at = cell_of(c["at"]);
        const std::string glyph = c["c"], font = c["font"];
        // The sheet hides what overflows, so a cell past the edge would not be in the picture, and
        // comparing it would read outside the image. Both bounds are therefore checked before the
        // first pixel is.
        ASSERT_LE(at.x + at.w, width) << "the sheet runs off the page";
        ASSERT_LE(at.y + at.h, height) << "the sheet runs off the page";
        // The reference is a drawn box, the same for any missing codepoint.
        ASSERT_EQ(pixels_apart(image, box, other), 0) << font << ": two missing codepoints draw differently";
        // The empty cell is the baseline: more than 8 clearly different pixels show that the
        // reference box is really in the picture.
        ASSERT_GT(pixels_apart(image, box, cell_of(c["blank"])), 8) << font << ": the missing-glyph box draws nothing";
        // Up to 8 differing pixels still count as the box, which leaves room for slight
        // differences in drawing. A character 5 pixels away from the box goes into `boxes` with
        // its font; one 40 pixels away goes into `drawn`.
        if (pixels_apart(image, at, box) <= 8) boxes += glyph + " (" + font + ") ";
        else drawn += glyph;
        if (glyph == "\u23EE") debugger_glyphs[0] = true;
        if (glyph == "\u23ED") debugger_glyphs[1] = true;
    }
    cairo_surface_destroy(image);
    // An empty list of cells would leave `boxes` empty too. This check and the next one make sure
    // that the sheet held the characters that matter.
    EXPECT_TRUE(debugger_glyphs[0] && debugger_glyphs[1]) << "the sheet holds no ⏮ or ⏭";
    // Looked up one character at a time, because `drawn` holds the characters in the order of the
    // sheet and not as words.
    for (const char* word : {"结", "果", "运", "行"}) EXPECT_NE(drawn.find(word), std::string::npos) << word << " not drawn: " << drawn;
    EXPECT_EQ(boxes, "") << "drawn as the missing-glyph box (run scripts/setup for the page's fonts)";
}

// The probe: this test program opening the window as the program does, in a process of its
// own, which ends as the program does when its window closes.
struct Probe {
    pid_t pid = -1;
    int output = -1;  // standard output and error
};

Probe start_probe(const char* mode, bool with_display) {
    int pipe_fds[2];
    // A failed pipe gives the default Probe, with -1 for both the process and the descriptor.
    if (pipe(pipe_fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams go into the one pipe, so output and errors arrive in the order written. The
        // original descriptors can be closed once they are duplicated.
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (!with_display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // Running the program's own file again gives the probe a fresh process, without the GTK
        // state and display connection a bare fork would share with the test. `mode` becomes its
        // first argument.
        execl("/proc/self/exe", "desktop-window-tests", mode, static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves out the exit handlers and buffered output
        // copied from the parent, which would otherwise run or be written a second time.
        _exit(127);
    }
    // The parent's copy of the write end has to go, or the pipe could never report its end.
    close(pipe_fds[1]);
    // Reads must not wait: take_output is called while the probe is still running and may have
    // nothing to say.
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    return {pid, pipe_fds[0]};
}

// Takes what the probe has written so far, so a talkative probe never blocks on a full pipe.
void take_output(const Probe& probe, std::string& into) {
    char buffer[4096];
    // Ends on 0, when the writers are gone, and on -1, which on this non-blocking pipe also means
    // that nothing is waiting just now.
    for (ssize_t n; (n = read(probe.output, buffer, sizeof buffer)) > 0;) into.append(buffer, static_cast<std::size_t>(n));
}

struct ProbeRun {
    int status = -1;  // the exit status, -1 when it did not exit by itself within a minute
    std::string output;
};

// Waits for the probe's exit, then takes what it wrote: WebKit's helpers may hold the pipe open
// for seconds after.
ProbeRun finish_probe(const Probe& probe) {
    ProbeRun run;
    int status = 0;
    pid_t ended = 0;
    // Only a hang stops the wait: a window's start on a loaded two-core machine can take a while.
    for (int waited = 0; waited < 7500 && (ended = waitpid(probe.pid, &status, WNOHANG)) == 0; ++waited) {
        take_output(probe, run.output);
        usleep(20 * 1000);
    }
    // A killed probe is still waited for, so that no zombie stays behind; its status remains -1.
    if (ended != probe.pid) {
        kill(probe.pid, SIGKILL);
        waitpid(probe.pid, &status, 0);
    } else if (WIFEXITED(status)) {
        // Only a normal exit sets the status. A probe ended by a signal also keeps the -1.
        run.status = WEXITSTATUS(status);
    }
    // Picks up what was written between the last round of the loop and the exit.
    take_output(probe, run.output);
    close(probe.output);
    return run;
}

TEST_F(WindowTest, WithoutADisplayTheWindowSaysSoAndExits101) {
    // Needs no display of its own: the variables are cleared in the probe, so this test runs with
    // or without xvfb.
    const ProbeRun run = finish_probe(start_probe("probe", false));
    EXPECT_EQ(run.status, 101);
    // The whole output is compared, so one extra warning line from a library would fail the test
    // as well.
    EXPECT_EQ(run.output,
              "vop-quantum-desktop: the window opens: no display (set DISPLAY, or run headless with "
              "VOP_DESKTOP_BRIDGE and VOP_DESKTOP_HEADLESS=1)\n");
}

TEST_F(WindowTest, XwininfoShowsTheWindowAt1440By960) {
    REQUIRE_DISPLAY();
    const Probe probe = start_probe("probe", true);
    ASSERT_GT(probe.pid, 0);
    std::string info, said;
    const std::regex size(R"(Width: (\d+)\s+Height: (\d+))");
    std::smatch found;
    // `found` keeps iterators into `info`, so `info` must not change after a match. The loop's
    // condition sees to that: it ends before the next assignment.
    for (int attempt = 0; attempt < 200 && found.empty(); ++attempt) {
        gchar* out = nullptr;
        gint exit_status = 0;
        if (g_spawn_command_line_sync("xwininfo -name Caldra", &out, nullptr, &exit_status, nullptr) && exit_status == 0)
            info = out ? out : "";
        g_free(out);
        // Emptied on every round, since the probe would stall on a full pipe while this loop waits
        // for its window.
        take_output(probe, said);
        if (!std::regex_search(info, found, size)) g_usleep(100 * 1000);
    }
    siginfo_t state{};
    // WNOWAIT only looks and leaves the exit status in place, so finish_probe can still collect
    // it. With WNOHANG a probe that is still running leaves si_pid at 0.
    const bool ended_early =
        waitid(P_PID, static_cast<id_t>(probe.pid), &state, WEXITED | WNOHANG | WNOWAIT) == 0 && state.si_pid == probe.pid;
    // The window would stay open by itself, so the probe is told to end. Its status is not
    // checked, as a signal may have ended it; only its output is used.
    if (!ended_early) kill(probe.pid, SIGTERM);
    said += finish_probe(probe).output;
    ASSERT_FALSE(found.empty()) << "xwininfo -name Caldra found no window (is x11-utils installed?): " << info
                                << (ended_early ? "; the window's program ended early: " : "; the window's program said: ")
                                << said;
    EXPECT_EQ(found[1], "1440");
    EXPECT_EQ(found[2], "960");
}

TEST_F(WindowTest, WebsiteDataPersistsFromOneStartOfTheProgramToTheNext) {
    REQUIRE_DISPLAY();
    // The first probe starts in the empty folder SetUp made, hence the two nulls. finish_probe
    // returns after that process has ended, so the second one, sharing the folder through the
    // inherited variables, reads what was left on disk and not the state of a running program.
    const ProbeRun keep = finish_probe(start_probe("probe-keep", true));
    EXPECT_EQ(keep.status, 0) << keep.output;
    EXPECT_NE(keep.output.find("kept: [null,null]"), std::string::npos) << keep.output;
    const ProbeRun read = finish_probe(start_probe("probe-read", true));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output.find(R"(kept: ["yes","yes"])"), std::string::npos) << read.output;
    EXPECT_TRUE(fs::is_directory(root_ / "data/vop/caldra"));
}

}  // namespace
}  // namespace vop::shell::testing
