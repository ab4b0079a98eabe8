#pragma once
// The two ways is_valid_utf8 checks text, which it picks by what the processor offers. Each
// is its own function so that both can be checked against each other on any machine that
// has them; elsewhere, call is_valid_utf8 (base/text.h).
#include <string_view>

namespace plumquill::utf8_routes {

// A character at a time: the way on every processor.
bool is_valid_scalar(std::string_view bytes);

#if defined(__x86_64__)
// Whether the processor has AVX2, which is_valid_avx2 needs.
bool have_avx2();
// 32 bytes at a time.
bool is_valid_avx2(std::string_view bytes);
#endif

}  // namespace plumquill::utf8_routes
