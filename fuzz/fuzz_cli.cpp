// The command-line parser on argument vectors cut from the input at NUL bytes (the first piece is
// the program path), judged against a second reader kept deliberately plain: it walks the words by
// the reading rules with its own copy of the grammar and gives either the options it recorded or
// the exact text and status of the exit. A parsed command then goes through the option rules and
// the builders, whose outcome is worked out here from the rules' own tables.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/debug_text.h"
#include "check.h"
#include "quamorsc/cli/cli.h"
#include "quamorsc/cli/value_checks.h"
#include "quamorsc/process/version.h"
#include "quamorsc/request/builders.h"
#include "reference_utf8.h"

namespace {

using quamorsc::Cmd;
using quamorsc::TwoLevel;
namespace op = zurozivo::op_cmd;

// The version the build gives the client, which its version lines and help titles show.
const std::string kBuiltVersion(quamorsc::kVersion);

// ---- The grammar, written out once more.

enum class Kind { Flag, Value, Optional };
// Selects the value check that the reading runs on each value of an option; None and Text run no
// check.
enum class Check { None, Text, Ipv4, RouterId, AreaId, Ipv4Net, IpNet };

// One option as the reader knows it. arg is the key that Given::index looks up and the placeholder
// in "--name <arg>". letter is the short form and name the long form. kind says whether it takes
// no value (Flag), exactly one (Value) or at most one (Optional).
struct Opt {
  std::string_view arg;
  char letter;  // '\0' for none
  std::string_view name;
  Kind kind;
  Check check;
};

struct Sub {
  std::string_view name;
  std::vector<Opt> opts;  // in declaration order
};

// Puts the six shared options ahead of a subcommand's own, so every subcommand's list starts with
// them; the order matters because the end checks and suggestion ties follow it.
std::vector<Opt> with_common(std::vector<Opt> own) {
  std::vector<Opt> opts = {
      {"detail", 'd', "detail", Kind::Flag, Check::None},
      {"host", 'H', "host", Kind::Value, Check::Text},
      {"json-format", 'J', "json", Kind::Flag, Check::None},
      {"json-pretty", 'j', "json-pretty", Kind::Flag, Check::None},
      {"unsorted", 'u', "unsorted", Kind::Flag, Check::None},
      {"show-url", '\0', "show-url", Kind::Flag, Check::None},
  };
  opts.insert(opts.end(), own.begin(), own.end());
  return opts;
}

// Built once on first call; Reader::find hands out pointers into this vector, which is not changed
// afterwards.
const std::vector<Sub>& subs() {
  static const std::vector<Sub> all = {
      {"system", with_common({{"intf-name", 'i', "intf", Kind::Optional, Check::Text}})},
      {"bgp", with_common({{"neigh-router-ipv4", 'n', "neigh", Kind::Optional, Check::Ipv4}})},
      {"ospfv2", with_common({
                     {"ls-db", 'l', "lsdb", Kind::Flag, Check::None},
                     {"ipv4-net", 'p', "prefix-network", Kind::Optional, Check::Ipv4Net},
                     {"router-id", 'P', "prefix-router", Kind::Optional, Check::RouterId},
                     {"n", 'a', "area", Kind::Optional, Check::AreaId},
                     {"intf-name", 'i', "intf", Kind::Optional, Check::Text},
                     {"neigh-router-id", 'n', "neigh", Kind::Optional, Check::RouterId},
                 })},
      {"ribv4", with_common({
                    {"network", 'p', "prefix", Kind::Optional, Check::IpNet},
                    {"origin", 'o', "origin", Kind::Value, Check::Text},
                })},
  };
  return all;
}

// Reads a whole file from the fixture directory as bytes; a file that cannot be opened gives an
// empty string, which screen then rejects.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUAMORSC_FIXTURES) + "/help/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The reference help screens, written for the display name "quamorsc".
const std::string& screen(std::string_view name) {
  // Loaded once, on first use; asking for a name other than the five listed stops the process.
  static const std::vector<std::pair<std::string, std::string>> screens = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* n : {"app", "system", "bgp", "ospfv2", "ribv4"}) {
      out.emplace_back(n, fixture(std::string(n) + ".txt"));
      FUZZ_CHECK(!out.back().second.empty());
    }
    return out;
  }();
  for (const auto& [n, text] : screens) {
    if (n == name) {
      return text;
    }
  }
  std::abort();
}

// Replaces only the first occurrence and requires one to exist, so a screen whose usage line has
// another shape stops the run instead of passing unchanged.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  FUZZ_CHECK(at != std::string::npos);
  return text.replace(at, from.size(), to);
}

// ---- The outcome of a reading.

struct Exit {
  // The status the process would end with; main expects 0 to go to standard output and any other
  // status to standard error.
  int status;
  std::string text;
};

// What a successful reading leaves, indexed like sub->opts: how often each option appeared and the
// values given to it, in order.
struct Recorded {
  const Sub* sub = nullptr;
  std::vector<std::size_t> count;
  std::vector<std::vector<std::string>> values;
};

using Outcome = std::variant<Recorded, Exit>;

// A lone "-" does not count, so it can be read as a value or reported as an unknown word.
bool starts_option(std::string_view w) {
  return w.size() > 1 && w[0] == '-';
}

// The characters of valid UTF-8 text.
std::u32string chars(std::string_view s) {
  std::u32string out;
  // Steps by the decoded length, so the text must already be valid UTF-8; the reader only passes
  // words that have passed is_utf8, or substrings of them, or table names.
  for (std::size_t i = 0; i < s.size();) {
    const fuzz::Step st = fuzz::decode_at(s, i);
    out += st.cp;
    i += st.len;
  }
  return out;
}

// Jaro-Winkler as the suggestion rule states it; a transposition is a match found left of the
// previous match in the second text.
double similarity(std::string_view x, std::string_view y) {
  // Compares code points, not bytes, so a multi-byte character counts as one position.
  const std::u32string a = chars(x);
  const std::u32string b = chars(y);
  double jaro = 0;
  // Two empty texts count as equal and one empty text as unlike. Two single characters are
  // compared directly, since their window would be -1 and the loop would find no match.
  if (a.empty() && b.empty()) {
    jaro = 1;
  } else if (a.empty() || b.empty()) {
    jaro = 0;
  } else if (a.size() == 1 && b.size() == 1) {
    jaro = a == b ? 1 : 0;
  } else {
    // The matching window is half the longer length minus one; for two 4-character texts it is 1,
    // so a character may match one position to either side.
    const long window = static_cast<long>(std::max(a.size(), b.size()) / 2) - 1;
    std::vector<bool> used(b.size());
    double m = 0;
    double t = 0;
    long last = 0;
    // Each character of a takes the first unused equal character of b inside its window. For
    // "hlep" against "help" the matches fall at b positions 0, 2, 1, 3; the one at 1 lies left of
    // the previous one at 2, so m = 4, t = 1 and jaro = (1 + 1 + 3/4) / 3 ≈ 0.917.
    for (long i = 0; i < static_cast<long>(a.size()); ++i) {
      for (long j = std::max(0L, i - window);
           j <= std::min(static_cast<long>(b.size()) - 1, i + window); ++j) {
        if (!used[static_cast<std::size_t>(j)] &&
            a[static_cast<std::size_t>(i)] == b[static_cast<std::size_t>(j)]) {
          used[static_cast<std::size_t>(j)] = true;
          m += 1;
          if (j < last) {
            t += 1;
          }
          last = j;
          break;
        }
      }
    }
    // With no matches the score is 0, which also avoids dividing by m.
    jaro = m == 0 ? 0
                  : (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
                     (m - t) / m) /
                        3;
  }
  // Each shared leading character adds a tenth of the remaining gap, with no cap on the prefix
  // length, so min keeps the result at most 1. "hlep" and "help" share one, giving 0.917 + 0.1 ×
  // 0.083 ≈ 0.925.
  std::size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
    ++prefix;
  }
  return std::min(1.0, jaro + 0.1 * static_cast<double>(prefix) * (1 - jaro));
}

// A score must be strictly above 0.8, and a later name must strictly beat the best so far, so on a
// tie the name listed first wins; with no name over 0.8 there is no suggestion.
std::optional<std::string_view> suggest(std::string_view word,
                                        const std::vector<std::string_view>& names) {
  std::optional<std::string_view> best;
  double score = 0.8;
  for (std::string_view n : names) {
    const double s = similarity(word, n);
    if (s > score) {
      best = n;
      score = s;
    }
  }
  return best;
}

// A subcommand's long names as suggestions try them: flags, the automatic two, value options.
std::vector<std::string_view> longs(const Sub& sub) {
  // This order decides ties, because suggest keeps the first of equally close names.
  std::vector<std::string_view> out;
  for (const Opt& o : sub.opts) {
    if (o.kind == Kind::Flag) {
      out.push_back(o.name);
    }
  }
  out.push_back("help");
  out.push_back("version");
  for (const Opt& o : sub.opts) {
    if (o.kind != Kind::Flag) {
      out.push_back(o.name);
    }
  }
  return out;
}

// Reads the argument vector the way the parser is expected to, returning either the recorded
// options or the exact exit text. The first word is the program path and only feeds the display
// name.
class Reader {
 public:
  Reader(std::vector<std::string> args, bool colour) : args_(std::move(args)), colour_(colour) {
    // Computed once, since every message and screen built later embeds it.
    display_ = display_name();
  }

  // At the top level only help or version requests may come before a subcommand; anything else
  // ends the reading with an error, and running out of words shows the application help with
  // status 1.
  Outcome read() {
    // After "--" any further word is reported as an unknown subcommand rather than taken as one.
    bool skip = false;
    for (std::size_t i = 1; i < args_.size(); ++i) {
      const std::string& w = args_[i];
      // Each word is checked as it is reached, so a bad word after an earlier exit never matters.
      if (!fuzz::is_utf8(w)) {
        return bad_utf8(app_usage());
      }
      if (skip) {
        return app_unknown_word(w);
      }
      if (w == "--") {
        skip = true;
      } else if (w.starts_with("--")) {
        // The name runs up to any '='; the length given to substr is the '=' position minus the
        // two dashes, so "--help=x" still shows help.
        const std::string name =
            w.substr(2, w.find('=') == std::string::npos ? std::string::npos : w.find('=') - 2);
        if (name == "help") {
          return Exit{0, app_help()};
        }
        if (name == "version") {
          return Exit{0, "quamorsc " + kBuiltVersion + "\n"};
        }
        std::string hint;
        // Tries the application's own two long options first. Only when neither is close does it
        // look, in table order, for a subcommand with a close long name, and the first such
        // subcommand gives the hint.
        if (auto s = suggest(name, {"help", "version"})) {
          hint = "\n\tDid you mean " + green("--") + green(*s) + "?";
        } else {
          for (const Sub& sub : subs()) {
            if (auto s2 = suggest(name, longs(sub))) {
              hint = "\n\tDid you mean to put '" + green("--") + green(*s2) +
                     "' after the subcommand '" + green(sub.name) + "'?";
              break;
            }
          }
        }
        return unknown(w, hint, app_usage());
      } else if (starts_option(w)) {
        // Only the first character after the dash counts here, decoded whole: "-hx" shows help and
        // "-xyz" is reported as "-x".
        const std::string letter = first_char(w.substr(1));
        if (letter == "h") {
          return Exit{0, app_help()};
        }
        if (letter == "V") {
          return Exit{0, "quamorsc " + kBuiltVersion + "\n"};
        }
        return unknown("-" + letter, "", app_usage());
      } else if (const Sub* sub = find(w)) {
        return read_sub(*sub, i + 1);
      } else if (w == "help") {
        return help_words(i + 1);
      } else {
        return app_unknown_word(w);
      }
    }
    return Exit{1, app_help()};
  }

 private:
  static const Sub* find(std::string_view name) {
    for (const Sub& s : subs()) {
      if (s.name == name) {
        return &s;
      }
    }
    return nullptr;
  }

  static std::string first_char(std::string_view s) {
    return std::string(s.substr(0, fuzz::decode_at(s, 0).len));
  }

  // The last component of the path as a file name: neither empty, ".", nor "..".
  std::string display_name() const {
    // Keeps the last path component that is neither empty nor ".": "/usr/bin/" gives "bin", "a/./"
    // gives "a", and an empty path falls back to "quamorsc".
    std::string last;
    const std::string path = args_.empty() ? std::string() : args_[0];
    std::size_t start = 0;
    while (true) {
      const std::size_t slash = path.find('/', start);
      const std::string part =
          path.substr(start, slash == std::string::npos ? slash : slash - start);
      if (!part.empty() && part != ".") {
        last = part;
      }
      if (slash == std::string::npos) {
        break;
      }
      start = slash + 1;
    }
    // ".." is rejected only after the scan, so "a/.." also falls back instead of using "a".
    if (last.empty() || last == ".." || !fuzz::is_utf8(last)) {
      return "quamorsc";
    }
    return last;
  }

  // With colour off the text passes unchanged, so both readers' messages must then match without
  // escape codes.
  std::string paint(std::string_view code, std::string_view s) const {
    return colour_ ? std::string(code) + std::string(s) + "\x1b[0m" : std::string(s);
  }
  std::string red(std::string_view s) const { return paint("\x1b[1;31m", s); }
  std::string yellow(std::string_view s) const { return paint("\x1b[33m", s); }
  std::string green(std::string_view s) const { return paint("\x1b[32m", s); }
  std::string more() const { return "\n\nFor more information try " + green("--help") + "\n"; }

  // The display name goes into the usage line, and into the title of a subcommand's screen.
  std::string app_help() const {
    // Only the first occurrence of the usage prefix is rewritten.
    return replace_once(screen("app"), "USAGE:\n    quamorsc ", "USAGE:\n    " + display_ + " ");
  }
  // Drops the screen's first line, its title, and builds a new title from the display name,
  // subcommand and built version; the remaining text starts with the newline that ended the old
  // title.
  std::string sub_help(const Sub& sub) const {
    const std::string& text = screen(sub.name);
    const std::string rest = text.substr(text.find('\n'));
    return display_ + "-" + std::string(sub.name) + " " + kBuiltVersion +
           replace_once(rest, "USAGE:\n    quamorsc ", "USAGE:\n    " + display_ + " ");
  }
  std::string app_usage() const { return "USAGE:\n    " + display_ + " <SUBCOMMAND>"; }
  // Once any option has been recorded, the usage line no longer lists "[FLAGS] [OPTIONS]", so the
  // same error reads differently depending on what came before it.
  std::string sub_usage(const Sub& sub, bool any) const {
    return "USAGE:\n    " + display_ + " " + std::string(sub.name) +
           (any ? "" : " [FLAGS] [OPTIONS]");
  }

  Exit unknown(std::string_view word, std::string_view hint, std::string_view usage) const {
    return Exit{1, red("error:") + " Found argument '" + yellow(word) +
                       "' which wasn't expected, or isn't valid in this context" +
                       std::string(hint) + "\n\n" + std::string(usage) + more()};
  }
  Exit bad_utf8(std::string_view usage) const {
    return Exit{1, red("error:") + " Invalid UTF-8 was detected in one or more arguments\n\n" +
                       std::string(usage) + more()};
  }

  // A word close to a subcommand name or "help" gets the unrecognised-subcommand message, with a
  // suggestion and the hint to place the word after "--"; any other word gets the generic
  // unknown-argument message.
  Exit app_unknown_word(std::string_view w) const {
    if (auto s = suggest(w, {"system", "bgp", "ospfv2", "ribv4", "help"})) {
      return Exit{1, red("error:") + " The subcommand '" + yellow(w) +
                         "' wasn't recognized\n\tDid you mean '" + green(*s) +
                         "'?\n\nIf you believe you received this message in error, try "
                         "re-running with '" +
                         display_ + " " + green("--") + " " + std::string(w) + "'\n\n" +
                         app_usage() + more()};
    }
    return unknown(w, "", app_usage());
  }

  // "help" alone shows the application screen and "help bgp" the bgp screen. "help foo" refuses
  // "foo", and "help bgp x" refuses "x", since only one subcommand may follow. Words after the
  // second are never looked at.
  Outcome help_words(std::size_t i) const {
    if (i == args_.size()) {
      return Exit{0, app_help()};
    }
    // The refusal carries its own coloured usage heading rather than app_usage.
    const auto refuse = [&](std::string_view w) {
      return Exit{1, red("error:") + " The subcommand '" + yellow(w) + "' wasn't recognized\n\n" +
                         yellow("USAGE:") + "\n\t" + display_ + " help <subcommands>..." + more()};
    };
    if (!fuzz::is_utf8(args_[i])) {
      return bad_utf8(app_usage());
    }
    const Sub* sub = find(args_[i]);
    if (sub == nullptr) {
      return refuse(args_[i]);
    }
    if (i + 1 < args_.size()) {
      if (!fuzz::is_utf8(args_[i + 1])) {
        return bad_utf8(app_usage());
      }
      return refuse(args_[i + 1]);
    }
    return Exit{0, sub_help(*sub)};
  }

  // The long form as errors name it: a flag alone, any other option with its arg as placeholder,
  // such as "--host <host>".
  std::string form(const Opt& o) const {
    return "--" + std::string(o.name) +
           (o.kind == Kind::Flag ? "" : " <" + std::string(o.arg) + ">");
  }

  // Uses the client's own check functions, so their error texts are compared as they are given
  // rather than restated.
  static tl::expected<void, std::string> run_check(Check c, std::string_view v) {
    switch (c) {
      case Check::None:
      case Check::Text:
        return {};
      case Check::Ipv4:
        return quamorsc::check_ipv4_addr(v);
      case Check::RouterId:
        return quamorsc::check_router_id(v);
      case Check::AreaId:
        return quamorsc::check_area_id(v);
      case Check::Ipv4Net:
        return quamorsc::check_ipv4_network(v);
      case Check::IpNet:
        return quamorsc::check_ip_network(v);
    }
    return {};
  }

  // Reads a subcommand's words, recording counts and values; the per-option rules are checked only
  // once every word has been consumed.
  Outcome read_sub(const Sub& sub, std::size_t first) const {
    Recorded r{&sub, std::vector<std::size_t>(sub.opts.size()),
               std::vector<std::vector<std::string>>(sub.opts.size())};
    bool any = false;
    bool skip = false;
    // The option that the next word is a value of; none is kNoOpen (a plain index rather than an
    // optional, which g++ 12 takes for uninitialized on some paths).
    constexpr std::size_t kNoOpen = static_cast<std::size_t>(-1);
    std::size_t open = kNoOpen;
    // Every recognised occurrence, flag or not, raises the count and switches the usage line to
    // its short form.
    const auto record = [&](std::size_t k) {
      ++r.count[k];
      any = true;
    };
    for (std::size_t i = first; i < args_.size(); ++i) {
      const std::string& w = args_[i];
      if (!fuzz::is_utf8(w)) {
        return bad_utf8(sub_usage(sub, any));
      }
      if (skip) {
        return unknown(w, "", sub_usage(sub, any));
      }
      // An open option takes the next word unless that word looks like an option; "-" alone still
      // counts as a value. For example, "ospfv2 -a 0 1" records "0" and "1" for the area, which
      // the end checks refuse, naming "1".
      if (open != kNoOpen && !starts_option(w)) {
        auto& vals = r.values[open];
        vals.push_back(w);
        // It stays open only while the next word would be its second value.
        if (!(sub.opts[open].kind == Kind::Optional && vals.size() == 1)) {
          open = kNoOpen;
        }
        continue;
      }
      // Any option word or "--" closes a pending value, so "-a -d" leaves the area without one.
      open = kNoOpen;
      if (w == "--") {
        skip = true;
        continue;
      }
      if (w.starts_with("--")) {
        const std::size_t eq = w.find('=');
        const std::string name = w.substr(2, eq == std::string::npos ? eq : eq - 2);
        if (name == "help") {
          return Exit{0, sub_help(sub)};
        }
        if (name == "version") {
          // For bgp under the display name "quamorsc" this gives "quamorsc-bgp" followed by the
          // version.
          return Exit{0, display_ + "-" + std::string(sub.name) + " " + kBuiltVersion + "\n"};
        }
        std::optional<std::size_t> k;
        for (std::size_t j = 0; j < sub.opts.size(); ++j) {
          if (sub.opts[j].name == name) {
            k = j;
          }
        }
        if (!k) {
          std::string hint;
          if (auto s = suggest(name, longs(sub))) {
            hint = "\n\tDid you mean " + green("--") + green(*s) + "?";
          }
          return unknown(w, hint, sub_usage(sub, any));
        }
        // The count rises even when the value is still to come, so a trailing "--host" counts as
        // given and later fails for lacking a value.
        record(*k);
        if (sub.opts[*k].kind == Kind::Flag) {
          continue;
        }
        if (eq == std::string::npos) {
          open = *k;
        } else {
          // Every leading '=' is stripped: "--host==a" records "a", while "--host=" records an
          // empty value, which still counts as supplied.
          std::string v = w.substr(eq + 1);
          v.erase(0, v.find_first_not_of('=') == std::string::npos ? v.size()
                                                                   : v.find_first_not_of('='));
          r.values[*k].push_back(v);
        }
        continue;
      }
      if (starts_option(w)) {
        // Short options may be grouped. "-du" records both flags, while a value option ends the
        // group: it takes the rest of the word as its value ("-Hfoo" or "-H=foo" both give "foo")
        // or, when its letter ends the word, the next word.
        std::size_t pos = 1;
        while (pos < w.size()) {
          const std::string letter = first_char(std::string_view(w).substr(pos));
          pos += letter.size();
          if (letter == "h") {
            return Exit{0, sub_help(sub)};
          }
          if (letter == "V") {
            return Exit{0, display_ + "-" + std::string(sub.name) + " " + kBuiltVersion + "\n"};
          }
          std::optional<std::size_t> k;
          for (std::size_t j = 0; j < sub.opts.size(); ++j) {
            // Letters are compared as whole decoded characters, so a multi-byte letter is reported
            // whole and never matches a table entry.
            if (sub.opts[j].letter != '\0' && letter == std::string(1, sub.opts[j].letter)) {
              k = j;
            }
          }
          if (!k) {
            return unknown("-" + letter, "", sub_usage(sub, any));
          }
          record(*k);
          if (sub.opts[*k].kind == Kind::Flag) {
            continue;
          }
          if (pos == w.size()) {
            open = *k;
          } else {
            std::string v = w.substr(pos);
            while (!v.empty() && v[0] == '=') {
              v.erase(0, 1);
            }
            r.values[*k].push_back(v);
          }
          // The rest of the word was taken as the value, so the group ends here.
          break;
        }
        continue;
      }
      // A plain word with no open option is never positional here; it is an error.
      return unknown(w, "", sub_usage(sub, any));
    }
    // At the end, option by option in declaration order.
    for (std::size_t k = 0; k < sub.opts.size(); ++k) {
      const Opt& o = sub.opts[k];
      if (r.count[k] == 0) {
        continue;
      }
      // For each option in declaration order the checks run as follows: missing value, then a
      // second value, then the value checks, then repetition. The first failure decides the
      // message, so a bad value is reported ahead of a repeat, and "-H a -H b" is refused only as
      // repeated.
      if (o.kind == Kind::Value && r.values[k].empty()) {
        return Exit{1, red("error:") + " The argument '" + yellow(form(o)) +
                           "' requires a value but none was supplied\n\n" + sub_usage(sub, any) +
                           more()};
      }
      if (o.kind == Kind::Optional && r.values[k].size() >= 2) {
        return Exit{1, red("error:") + " The value '" + yellow(r.values[k].back()) +
                           "' was provided to '" + yellow(form(o)) +
                           "', but it wasn't expecting any more values\n\n" + sub_usage(sub, any) +
                           more()};
      }
      for (const std::string& v : r.values[k]) {
        if (auto c = run_check(o.check, v); !c) {
          // Unlike the other errors, this message has no usage line and no help pointer.
          return Exit{1, red("error:") + " Invalid value for '" + yellow(form(o)) +
                             "': " + c.error() + "\n"};
        }
      }
      if (r.count[k] > 1) {
        return Exit{1, red("error:") + " The argument '" + yellow(form(o)) +
                           "' was provided more than once, but cannot be used multiple times\n\n" +
                           sub_usage(sub, any) + more()};
      }
    }
    return r;
  }

  std::vector<std::string> args_;
  bool colour_;
  std::string display_;
};

// ---- From recorded options to the record.

struct Given {
  // Refers to the reading without owning it, so it is valid only while that Recorded lives.
  const Recorded& r;
  // Looks options up by arg, the record-side name; an arg missing from the subcommand's table
  // stops the process.
  std::size_t index(std::string_view arg) const {
    for (std::size_t k = 0; k < r.sub->opts.size(); ++k) {
      if (r.sub->opts[k].arg == arg) {
        return k;
      }
    }
    std::abort();
  }
  bool flag(std::string_view arg) const { return r.count[index(arg)] > 0; }
  // For a Value option the end checks leave exactly one value once it is given, so at(0) always
  // finds it.
  std::optional<std::string> text(std::string_view arg) const {
    const std::size_t k = index(arg);
    if (r.count[k] == 0) {
      return std::nullopt;
    }
    return r.values[k].at(0);
  }
  // Three levels: absent, given bare, and given with a value. The value must parse, because the
  // same text already passed the matching check while reading.
  template <class T, class Parse>
  TwoLevel<T> two(std::string_view arg, Parse parse) const {
    const std::size_t k = index(arg);
    if (r.count[k] == 0) {
      return std::nullopt;
    }
    if (r.values[k].empty()) {
      return std::optional<T>();
    }
    auto v = parse(r.values[k][0]);
    FUZZ_CHECK(v.has_value());
    return std::optional<T>(*v);
  }
};

// The identity parse for text options, shaped like the other parsers so that two can take it.
tl::expected<std::string, std::string> as_text(std::string_view v) {
  return std::string(v);
}

// Rebuilds, field by field, the command the parser should produce; any subcommand other than
// system, bgp and ospfv2 is taken as ribv4.
Cmd record_of(const Recorded& r) {
  const Given g{r};
  quamorsc::CommonArgs c;
  c.detail = g.flag("detail");
  c.host = g.text("host");
  c.json_format = g.flag("json-format");
  c.json_pretty = g.flag("json-pretty");
  c.unsorted = g.flag("unsorted");
  c.show_url = g.flag("show-url");
  if (r.sub->name == "system") {
    return Cmd{Cmd::System{{c, g.two<std::string>("intf-name", as_text)}}};
  }
  if (r.sub->name == "bgp") {
    return Cmd{
        Cmd::Bgp{{c, g.two<base::Ipv4Addr>("neigh-router-ipv4", quamorsc::parse_ipv4_addr)}}};
  }
  if (r.sub->name == "ospfv2") {
    quamorsc::OspfV2CmdArgs o;
    o.common = c;
    o.ls_db = g.flag("ls-db");
    o.network_routes = g.two<base::Ipv4Network>("ipv4-net", base::parse_ipv4_network);
    o.router_routes = g.two<packet::ospf::RouterId>("router-id", quamorsc::parse_router_id);
    o.area_id = g.two<packet::ospf::AreaId>("n", quamorsc::parse_area_id);
    o.intf_name = g.two<std::string>("intf-name", as_text);
    o.neigh_id = g.two<packet::ospf::RouterId>("neigh-router-id", quamorsc::parse_router_id);
    return Cmd{Cmd::OspfV2{o}};
  }
  quamorsc::RibCmdArgs rib;
  rib.common = c;
  rib.network = g.two<base::IpNetwork>("network", base::parse_ip_network);
  rib.origin = g.text("origin");
  return Cmd{Cmd::Rib{rib}};
}

// ---- The option rules and builders, from their tables.

template <class T>
bool given(const TwoLevel<T>& v) {
  return v.has_value();
}
// Given with no value, as "-a" alone.
template <class T>
bool bare(const TwoLevel<T>& v) {
  return v.has_value() && !v->has_value();
}
// The value itself; it is empty both when the option is absent and when it is bare.
template <class T>
std::optional<T> value(const TwoLevel<T>& v) {
  return v && *v ? std::optional<T>(**v) : std::nullopt;
}

// When both rules are broken, the json clash is reported, since it is checked first.
std::optional<std::string> common_rule(const quamorsc::CommonArgs& c) {
  if (c.json_format && c.json_pretty) {
    return "Output cannot be formatted to --json *and* --json-pretty";
  }
  if (c.show_url && !c.host) {
    return "Requested to show a URL, but --host option is not set";
  }
  return std::nullopt;
}

// Bits as the flag rules set them: detail adds 16, exactly one of json (4), pretty (2) or neither
// (1) is set, and sorted output adds 8. For example, "-d -j" gives 16 + 2 + 8 = 26.
op::Flags flags_of(const quamorsc::CommonArgs& c) {
  std::uint8_t bits = 0;
  bits |= c.detail ? 16 : 0;
  bits |= c.json_format ? 4 : c.json_pretty ? 2 : 1;
  bits |= c.unsorted ? 0 : 8;
  return op::Flags{bits};
}

// Counts request kinds: ls-db and area together count once, ls-db with a bare area is refused
// outright, and more than one kind is refused, so "--lsdb --prefix-network" fails. The neighbour
// and interface needs are checked only after that.
std::optional<std::string> ospf_rule(const quamorsc::OspfV2CmdArgs& o) {
  if (auto e = common_rule(o.common)) {
    return e;
  }
  int kinds = 0;
  if (o.ls_db) {
    ++kinds;
    if (bare(o.area_id)) {
      return "Missing Area Id to lookup Area LS DB";
    }
  } else if (given(o.area_id)) {
    ++kinds;
  }
  kinds += given(o.network_routes) ? 1 : 0;
  kinds += given(o.router_routes) ? 1 : 0;
  if (kinds > 1) {
    return "Specify one of LsDb, Area, Network Routes OR Router Routes";
  }
  // A neighbour needs an interface and then an area; without a neighbour, an interface alone still
  // needs an area.
  if (given(o.neigh_id)) {
    if (!given(o.intf_name)) {
      return "Neigh information requires an Interface";
    }
    if (!given(o.area_id)) {
      return "Neigh information requires an Area";
    }
  } else if (!given(o.area_id) && given(o.intf_name)) {
    return "Interface information requires an Area";
  }
  return std::nullopt;
}

std::optional<std::string> rib_rule(const quamorsc::RibCmdArgs& r) {
  if (auto e = common_rule(r.common)) {
    return e;
  }
  // An origin is refused unless a prefix request, bare or with a value, is also given.
  if (!given(r.network) && r.origin) {
    return "RIB: No prefixes requested, but prefix origin has been specified";
  }
  return std::nullopt;
}

// The parser's rule check must refuse exactly when the restated rule does, with the same text, and
// its flags must match flags_of whether or not the rules pass.
template <class Args>
void expect_rules(const Args& args, const std::optional<std::string>& rule) {
  const auto checked = quamorsc::sanity_check(args);
  FUZZ_CHECK(checked.has_value() == !rule.has_value());
  FUZZ_CHECK(checked.has_value() || checked.error() == *rule);
  FUZZ_CHECK(quamorsc::get_flags(args) == flags_of(args.common));
}

// When a rule is broken the builder must fail with that rule's text; otherwise it must succeed and
// equal the expected command.
void expect_built(const tl::expected<op::OpCmd, std::string>& built,
                  const std::optional<std::string>& rule, const std::optional<op::OpCmd>& want) {
  if (rule) {
    FUZZ_CHECK(!built.has_value() && built.error() == *rule);
    return;
  }
  FUZZ_CHECK(built.has_value() && want.has_value() && *built == *want);
}

// Works out the expected request for each subcommand from the record and compares it with what
// op_cmd_of builds.
void check_builders(const Cmd& cmd) {
  if (const auto* s = std::get_if<Cmd::System>(&cmd.value)) {
    const auto& a = s->args;
    const auto rule = common_rule(a.common);
    expect_rules(a, rule);
    op::SystemRequest req{op::SystemRequest::Overview{}};
    // A bare "-i" leads to an Intfs request holding an empty value; without the option the
    // overview is expected.
    if (given(a.intf_name)) {
      req.value = op::SystemRequest::Intfs{value(a.intf_name)};
    }
    expect_built(quamorsc::op_cmd_of(cmd), rule,
                 op::OpCmd{flags_of(a.common), op::Target{op::Target::System{req}}});
  } else if (const auto* b = std::get_if<Cmd::Bgp>(&cmd.value)) {
    const auto& a = b->args;
    const auto rule = common_rule(a.common);
    expect_rules(a, rule);
    op::BgpRequest req{op::BgpRequest::Overview{}};
    if (given(a.neigh_id)) {
      req.value = op::BgpRequest::Neighs{value(a.neigh_id)};
    }
    expect_built(quamorsc::op_cmd_of(cmd), rule,
                 op::OpCmd{flags_of(a.common), op::Target{op::Target::Bgp{req}}});
  } else if (const auto* o = std::get_if<Cmd::OspfV2>(&cmd.value)) {
    const auto& a = o->args;
    const auto rule = ospf_rule(a);
    expect_rules(a, rule);
    op::OspfV2Request req{op::OspfV2Request::Overview{}};
    // The branches follow the precedence that the rules leave. ls-db with no area asks for the AS
    // database, and ls-db with an area value asks for that area's database. ls-db with a bare area
    // breaks a rule, so only the error is compared.
    if (a.ls_db && !given(a.area_id)) {
      req.value = op::OspfV2Request::AsLsDb{};
    } else if (a.ls_db && value(a.area_id)) {
      req.value = op::OspfV2Request::LsDb{*value(a.area_id)};
    } else if (given(a.area_id)) {
      req.value = op::OspfV2Request::Area{
          op::OspfV2RequestArea{value(a.area_id), given(a.intf_name), value(a.intf_name),
                                given(a.neigh_id), value(a.neigh_id)}};
    } else if (given(a.network_routes)) {
      req.value = op::OspfV2Request::NetworkRoutes{value(a.network_routes)};
    } else if (given(a.router_routes)) {
      req.value = op::OspfV2Request::RouterRoutes{value(a.router_routes)};
    }
    expect_built(quamorsc::op_cmd_of(cmd), rule,
                 op::OpCmd{flags_of(a.common), op::Target{op::Target::OspfV2{req}}});
  } else {
    const auto& a = std::get<Cmd::Rib>(cmd.value).args;
    const auto rule = rib_rule(a);
    expect_rules(a, rule);
    // Origin 3 is expected when none is given, while "kernel" and "ospfv2" give 1 and 2.
    op::RequestOrigin origin{3};
    if (a.origin) {
      if (*a.origin == "kernel") {
        origin = op::RequestOrigin{1};
      } else if (*a.origin == "ospfv2") {
        origin = op::RequestOrigin{2};
      } else if (!rule) {
        return;  // the builder ends the process over it
      }
    }
    op::RibRequest req{op::RibRequest::Overview{}};
    if (given(a.network)) {
      std::optional<base::Ipv4Network> net;
      if (auto v = value(a.network)) {
        const auto* v4 = std::get_if<base::Ipv4Network>(&*v);
        if (v4 == nullptr) {
          if (!rule) {
            return;  // likewise for an IPv6 prefix
          }
        } else {
          std::uint32_t addr = 0;
          for (std::uint8_t octet : v4->addr.octets) {
            addr = (addr << 8) | octet;
          }
          const std::uint32_t mask = v4->prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - v4->prefix);
          net = base::Ipv4Network{base::Ipv4Addr::from_u32(addr & mask), v4->prefix};
        }
      }
      req.value = op::RibRequest::Routes{net, origin};
    }
    expect_built(quamorsc::op_cmd_of(cmd), rule,
                 op::OpCmd{flags_of(a.common), op::Target{op::Target::Rib{req}}});
  }
}

}  // namespace

// Cuts at every NUL, so "a\0b\0" gives "a", "b" and an empty last word. An empty input gives one
// empty path, which the reader answers with the application help and status 1.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0;;) {
    const std::size_t nul = input.find('\0', start);
    args.emplace_back(input.substr(start, nul == std::string_view::npos ? nul : nul - start));
    if (nul == std::string_view::npos) {
      break;
    }
    start = nul + 1;
  }
  // Colour is picked by the low bit of the first byte, which is also the path's first character.
  const bool colour = size > 0 && (data[0] & 1) != 0;

  const auto parsed = quamorsc::parse_args(args, colour);
  const Outcome want = Reader(args, colour).read();
  if (const auto* exit = std::get_if<Exit>(&want)) {
    const auto* got = std::get_if<quamorsc::argparse::Exit>(&parsed);
    FUZZ_CHECK(got != nullptr);
    FUZZ_CHECK(got->status == exit->status);
    // Help and version texts go to standard output (1), errors to standard error (2).
    FUZZ_CHECK(got->fd == (exit->status == 0 ? 1 : 2));
    FUZZ_CHECK(got->text == exit->text);
    return 0;
  }
  const auto* cmd = std::get_if<Cmd>(&parsed);
  FUZZ_CHECK(cmd != nullptr);
  // Only a successful reading gets here, so the variant must hold Recorded.
  FUZZ_CHECK(*cmd == record_of(std::get<Recorded>(want)));
  const std::string debug = base::to_debug(*cmd);
  // The debug form of any parsed command must be valid UTF-8 on one line, whatever bytes its
  // values carried.
  FUZZ_CHECK(fuzz::is_utf8(debug) && debug.find('\n') == std::string::npos);
  check_builders(*cmd);
  return 0;
}
