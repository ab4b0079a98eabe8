#pragma once
// WebKitGTK, opened while the program runs rather than linked: with its hundred-odd
// libraries it took most of the time from the program's start to its tray icon. The
// functions of it that the shell calls are defined here under their own names and
// forward to the opened library; a WebKit function called without a PQ_FORWARD line
// (webkit_library.cpp) is an undefined reference at link time.
#include <type_traits>

namespace plumquill::shell::gtk {

// Opens WebKitGTK on a thread of its own, so that it is open when the first window is
// built; called once the tray is up (tray_appindicator.cpp). Later calls do nothing.
void open_webkit_in_background();
// Waits for that thread, if one was started: called before the program ends.
void finish_opening_webkit();
// The function `name` of WebKitGTK or of the libraries it brings (JavaScriptCore,
// libsoup), opening WebKitGTK first unless it is open. Without WebKitGTK or the
// function the program ends here, saying so.
void* webkit_function(const char* name);

}  // namespace plumquill::shell::gtk

// PQ_FORWARD(name, parameter types…) defines `name` with those parameters (they must be
// the ones WebKit's header declares) as a call of the opened library's `name`.
#define PQ_FORWARD(name, ...)                                                                        \
  extern "C" auto name(PQ_FORWARD_CAT(PQ_FORWARD_PARAMS_, PQ_FORWARD_ARITY(__VA_ARGS__))(__VA_ARGS__)) \
      -> std::invoke_result_t<decltype(&name) __VA_OPT__(, ) __VA_ARGS__> {                           \
    static const auto real = reinterpret_cast<decltype(&name)>(::plumquill::shell::gtk::webkit_function(#name)); \
    return real(PQ_FORWARD_CAT(PQ_FORWARD_ARGS_, PQ_FORWARD_ARITY(__VA_ARGS__)));                     \
  }

#define PQ_FORWARD_CAT(a, b) PQ_FORWARD_CAT_(a, b)
#define PQ_FORWARD_CAT_(a, b) a##b
#define PQ_FORWARD_ARITY(...) PQ_FORWARD_ARITY_(__VA_OPT__(__VA_ARGS__, ) 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define PQ_FORWARD_ARITY_(a, b, c, d, e, f, g, h, i, n, ...) n
#define PQ_FORWARD_PARAMS_0()
#define PQ_FORWARD_PARAMS_1(a) a p1
#define PQ_FORWARD_PARAMS_2(a, b) a p1, b p2
#define PQ_FORWARD_PARAMS_3(a, b, c) PQ_FORWARD_PARAMS_2(a, b), c p3
#define PQ_FORWARD_PARAMS_4(a, b, c, d) PQ_FORWARD_PARAMS_3(a, b, c), d p4
#define PQ_FORWARD_PARAMS_5(a, b, c, d, e) PQ_FORWARD_PARAMS_4(a, b, c, d), e p5
#define PQ_FORWARD_PARAMS_6(a, b, c, d, e, f) PQ_FORWARD_PARAMS_5(a, b, c, d, e), f p6
#define PQ_FORWARD_PARAMS_7(a, b, c, d, e, f, g) PQ_FORWARD_PARAMS_6(a, b, c, d, e, f), g p7
#define PQ_FORWARD_PARAMS_8(a, b, c, d, e, f, g, h) PQ_FORWARD_PARAMS_7(a, b, c, d, e, f, g), h p8
#define PQ_FORWARD_PARAMS_9(a, b, c, d, e, f, g, h, i) PQ_FORWARD_PARAMS_8(a, b, c, d, e, f, g, h), i p9
#define PQ_FORWARD_ARGS_0
#define PQ_FORWARD_ARGS_1 p1
#define PQ_FORWARD_ARGS_2 p1, p2
#define PQ_FORWARD_ARGS_3 PQ_FORWARD_ARGS_2, p3
#define PQ_FORWARD_ARGS_4 PQ_FORWARD_ARGS_3, p4
#define PQ_FORWARD_ARGS_5 PQ_FORWARD_ARGS_4, p5
#define PQ_FORWARD_ARGS_6 PQ_FORWARD_ARGS_5, p6
#define PQ_FORWARD_ARGS_7 PQ_FORWARD_ARGS_6, p7
#define PQ_FORWARD_ARGS_8 PQ_FORWARD_ARGS_7, p8
#define PQ_FORWARD_ARGS_9 PQ_FORWARD_ARGS_8, p9
