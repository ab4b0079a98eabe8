#include "shell/engine.h"

#include <atomic>
#include <optional>
#include <utility>

#include "base/text.h"
#include "shell/shell_ops.h"
#include "shell/url_policy.h"

namespace plumquill::shell {

namespace {

// A page that is slow to answer holds the other windows back no longer than this.
constexpr unsigned kLongestWaitMs = 1000;

// Messages this long (a whole note store) are read on the message reader, so the event loop
// goes on meanwhile (hotkeys, other windows).
constexpr std::size_t kReadOffTheLoop = 64 * 1024;

// A message as the page's string held it, in UTF-16 units: its UTF-8 text, then the message.
Result<BridgeMessage> read_message(std::u16string_view units) { return parse_bridge_message(utf8_from_utf16(units)); }

}  // namespace

// One answer for one message, from any thread; `send` gets its envelope on the event-loop
// thread.
class AppEngine::Reply {
 public:
  Reply(App& app, std::function<void(std::string)> send) : app_(app), send_(std::move(send)) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  // A call that nobody answered still ends the page's wait.
  ~Reply() { answer(fail("the call ended without an answer")); }

  void answer(Result<Json> result) {
    answer_text(result ? Result<std::string>(dump_json(*result)) : fail(std::move(result.error())));
  }

  // `result` holds the JSON text of the answer. Both outcomes reach the page as one JSON
  // text that the page parses itself: a value carried across as a script value would lose
  // member order and `__proto__` members, and an error message would end at its first NUL.
  void answer_text(Result<std::string> result) {
    if (answered_.exchange(true)) return;
    app_.run_on_main([send = std::move(send_), text = reply_envelope(result)]() mutable { send(std::move(text)); });
  }

 private:
  App& app_;
  std::function<void(std::string)> send_;
  std::atomic<bool> answered_{false};
};

AppEngine::AppEngine(AppBuilder builder, Manifest manifest)
    : builder_(std::move(builder)), manifest_(std::move(manifest)) {}

Status AppEngine::emit(std::string_view event, const Json& payload) { return emit(event, JsonText(payload)); }

Status AppEngine::emit(std::string_view event, const JsonText& payload) {
  if (!is_valid_utf8(event) || event.find('\0') != std::string_view::npos)
    return fail("event names must be UTF-8 text");
  auto made = page_payload(payload.text());
  if (!made) return fail("cannot hand the event to the pages: " + made.error());
  return act([this, event = std::string(event), made = std::move(*made)]() -> Status {
    for (const auto& window : pages()) deliveries_.push_back({window, event, made});
    if (!delivering_) {
      delivering_ = true;
      post([this] { deliver_queued(); });
    }
    return {};
  });
}

void AppEngine::deliver_queued() {
  while (!deliveries_.empty()) {
    Delivery next = std::move(deliveries_.front());
    deliveries_.pop_front();
    const auto window = next.window.lock();
    if (!window) continue;
    // The next window's turn comes once this page has run the event's handlers: the pages
    // may share one thread of the web view, and a window that must be drawn at once waits
    // there behind whatever was handed over before.
    const std::uint64_t turn = delivery_turn_ + 1;
    if (window->deliver(next.event, next.payload, [this, turn] { end_delivery_wait(turn); }))
      return start_delivery_wait(turn);
  }
  delivering_ = false;
}

void AppEngine::start_delivery_wait(std::uint64_t turn) {
  delivery_turn_ = turn;
  delivery_timer_ = start_timer(kLongestWaitMs, [this] {
    delivery_timer_ = 0;
    end_delivery_wait(delivery_turn_);
  });
}

void AppEngine::end_delivery_wait(std::uint64_t turn) {
  if (turn != delivery_turn_) return;  // that wait is over already
  ++delivery_turn_;
  if (delivery_timer_) cancel_timer(std::exchange(delivery_timer_, 0));
  deliver_queued();
}

namespace {

void answer_emitted(const auto& reply, const Status& emitted) {
  reply->answer(emitted ? Result<Json>(Json(nullptr)) : fail(emitted.error()));
}

}  // namespace

void AppEngine::act_on(const std::shared_ptr<PageWindow>& window, Result<BridgeMessage> parsed,
                       std::shared_ptr<Reply> reply) {
  if (!parsed) return reply->answer(fail(parsed.error()));
  BridgeMessage& msg = *parsed;
  switch (msg.kind) {
    case BridgeMessage::Kind::Invoke: {
      CommandReply answer = [reply](Result<std::string> result) { reply->answer_text(std::move(result)); };
      CommandCall call{msg.name, std::move(msg.args), window, answer};
      const auto& handler = builder_.on_command;
      if (!handler || !handler(*this, std::move(call))) answer(fail(command_not_found(msg.name)));
      return;
    }
    case BridgeMessage::Kind::Emit:
      // A whole note store at times: handed on as its text, never read into a tree here.
      return answer_emitted(reply, emit(msg.name, msg.args));
    case BridgeMessage::Kind::Shell: {
      auto args = msg.args.parse();
      if (!args) return reply->answer(fail(args.error()));
      const ShellOpTarget target{*window,
                                 manifest_.version,
                                 builder_.autostart,
                                 [window] { return window->start_dragging(); },
                                 [this](const std::string& url, std::function<void(Status)> done) {
                                   open_url(url, std::move(done));
                                 },
                                 [this](std::function<void(Json)> done) { clipboard_picture(std::move(done)); },
                                 [window](const std::string& title) { return window->set_title(title); },
                                 builder_.desktop_session};
      return run_shell_op(msg.name, *args, target, [reply](Result<Json> result) { reply->answer(std::move(result)); });
    }
  }
}

void AppEngine::accept(PageMessage message, std::function<void(std::string envelope)> send) {
  auto reply = std::make_shared<Reply>(*this, std::move(send));
  const auto& window = message.window;
  if (!window || message.text.size() % sizeof(char16_t) != 0 || !message.page_uri || !is_page_origin(message.page_uri))
    return reply->answer(fail(std::string(kMessageRefused)));
  const std::u16string_view units(reinterpret_cast<const char16_t*>(message.text.data()),
                                  message.text.size() / sizeof(char16_t));

  // Messages are acted on in the order they came: once one is being read off the loop,
  // those behind it wait their turn there too.
  if (units.size() < kReadOffTheLoop && messages_being_read_ == 0)
    return act_on(window, read_message(units), std::move(reply));
  ++messages_being_read_;
  auto read = [this, window, reply, holder = std::move(message.holder), units]() {
    auto parsed = read_message(units);
    // An event is emitted from here, so that the loop is not held while its payload is made
    // ready for the pages; its turn on the loop still comes before this message's answer.
    std::optional<Status> emitted;
    if (parsed && parsed->kind == BridgeMessage::Kind::Emit) emitted = emit(parsed->name, parsed->args);
    post([this, window, reply, parsed = std::move(parsed), emitted = std::move(emitted)]() mutable {
      --messages_being_read_;
      if (emitted) return answer_emitted(reply, *emitted);
      act_on(window, std::move(parsed), std::move(reply));
    });
  };
  if (auto queued = message_reader_.post(std::move(read)); !queued) {
    --messages_being_read_;
    reply->answer(fail(queued.error()));
  }
}

}  // namespace plumquill::shell
