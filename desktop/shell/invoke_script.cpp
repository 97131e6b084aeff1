#include "shell/invoke_script.hpp"

namespace vop::shell {

std::string_view invoke_script() {
    return R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.caldra;
  if (!channel || window.caldraShell) return;
  const invoke = async (name, args) => {
    const payload = typeof args === 'string' ? args : JSON.stringify(args === undefined ? {} : args);
    let answer;
    try {
      answer = await channel.postMessage({ name: String(name), args: payload });
    } catch (refusal) {
      throw new Error(refusal && refusal.message !== undefined ? refusal.message : String(refusal));
    }
    return String(answer);
  };
  const core = Object.freeze({ invoke });
  Object.defineProperty(window, 'caldraShell', { value: Object.freeze({ core }) });
})();
)js";
}

}  // namespace vop::shell
