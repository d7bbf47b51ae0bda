/*
 * Matches Lua patterns by backtracking and builds string.find, match, gmatch and gsub on it. Each
 * function reads its arguments, fills a PatternMatch with PrepareMatch, then calls RestartMatch
 * and MatchHere at one start position after another; find takes FindPlain instead for plain text.
 * MatchHere walks the pattern in a loop and recurses through the capture and repetition helpers,
 * which undo their capture changes when the rest of the pattern fails. After a success the
 * captures stay in the PatternMatch and have to be read before the next RestartMatch. CountSteps
 * keeps its counter across restarts, so the work of many short attempts adds up.
 */
#include "core/scripting/lua_patterns.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/scripting/lua_state.h"

// The matcher is written in the manner of a C library: its frames hold no
// object with a destructor, so that a Lua error (a malformed pattern, the
// watchdog's stop) may leave them at any depth.

namespace {

constexpr int kMaxCaptures = 32;  // LUA_MAXCAPTURES
// Bounds the nesting of MatchHere calls, and so the C stack, not the length of the pattern: plain
// characters are matched in its loop without a new frame.
constexpr int kMaxMatchDepth = 200;  // MAXCCALLS of the pattern matcher
// Both markers are negative so that no real length can equal them; an empty capture has length 0.
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
constexpr char kEscape = '%';
// A closing ')' is not listed, so find looks for a lone one as plain text, while match raises an
// error on reaching it.
constexpr const char kSpecials[] = "^$*+?.([%-";
// Steps between two charges of the budget.
constexpr int64_t kStepsPerCharge = 4096;

// A plain char may be negative for bytes above 127, but the <cctype> functions need 0 to 255 and
// the ranges in sets compare unsigned values.
inline unsigned char PatternByte(char c) { return static_cast<unsigned char>(c); }

// The pointers are borrowed, so the subject and the pattern must stay alive on the Lua side while
// this is in use. Only the capture entries below level hold meaning; the others are uninitialised
// or left from abandoned attempts.
struct PatternMatch {
  const char* sourceStart;
  const char* sourceEnd;
  const char* patternEnd;
  lua_State* L;
  LuaState* watch;  // null: a state not made by LuaState, nothing counted
  int64_t stepsLeft;
  int depthLeft;
  int level;
  struct {
    const char* init;
    ptrdiff_t length;
  } capture[kMaxCaptures];
};

void PrepareMatch(PatternMatch& ms, lua_State* L, const char* s, std::size_t ls, const char* p,
             std::size_t lp) {
  ms.L = L;
  ms.watch = LuaState::Of(L);
  ms.stepsLeft = kStepsPerCharge;
  ms.depthLeft = kMaxMatchDepth;
  ms.sourceStart = s;
  ms.sourceEnd = s + ls;
  ms.patternEnd = p + lp;
  ms.level = 0;
}

// Has to run before each attempt. It leaves stepsLeft alone so that work carries over, and
// restores depthLeft because an error leaves MatchHere without giving its depth back, which
// matters for a gmatch state that outlives the error.
void RestartMatch(PatternMatch& ms) {
  ms.level = 0;
  ms.depthLeft = kMaxMatchDepth;
}

// Counts `steps` of work; every so often the budget is charged, which ends
// a run that has used it up (does not return then).
void CountSteps(PatternMatch& ms, int64_t steps = 1) {
  ms.stepsLeft -= steps;
  if (ms.stepsLeft > 0) return;
  // Includes the overshoot of a large step count: with 10 left and 5000 counted, stepsLeft is
  // -4990, done is 9086, and 9086 / 4 = 2271 instructions are charged. An ordinary round charges
  // 4096 / 4 = 1024.
  const int64_t done = kStepsPerCharge - ms.stepsLeft;
  ms.stepsLeft = kStepsPerCharge;
  if (ms.watch != nullptr) ms.watch->ChargeWork(ms.L, done / kLuaMatchStepsPerInstruction);
}

// Takes the digit as a character code and returns a zero-based index: '3' gives 2. '0' gives -1
// and is refused, as is a capture that is still open, since its text has no end yet.
int CheckCapture(PatternMatch& ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms.level || ms.capture[l].length == kCaptureUnfinished) {
    return luaL_error(ms.L, "invalid capture index %%%d", l + 1);
  }
  return l;
}

// Searches from the newest capture down, so a ')' closes the innermost open one: in "((a)b)" the
// first closes capture 1, the second capture 0.
int CaptureToClose(PatternMatch& ms) {
  int level = ms.level;
  for (level--; level >= 0; level--) {
    if (ms.capture[level].length == kCaptureUnfinished) return level;
  }
  return luaL_error(ms.L, "invalid pattern capture");
}

// Returns the position just past one single-character item, where a repetition sign may stand. The
// caller must make sure that p is not at the end of the pattern.
const char* ClassEnd(PatternMatch& ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (p == ms.patternEnd) luaL_error(ms.L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      // The body runs before the test for ']', so a ']' that comes first belongs to the set: "[]]"
      // is a set holding just ']'.
      do {
        // Look for a ']'.
        if (p == ms.patternEnd) luaL_error(ms.L, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && p < ms.patternEnd) p++;  // skip escapes (e.g. '%]')
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

bool MatchClass(int c, int cl) {
  bool result = false;
  switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c) != 0; break;
    case 'c': result = std::iscntrl(c) != 0; break;
    case 'd': result = std::isdigit(c) != 0; break;
    case 'g': result = std::isgraph(c) != 0; break;
    case 'l': result = std::islower(c) != 0; break;
    case 'p': result = std::ispunct(c) != 0; break;
    case 's': result = std::isspace(c) != 0; break;
    case 'u': result = std::isupper(c) != 0; break;
    case 'w': result = std::isalnum(c) != 0; break;
    case 'x': result = std::isxdigit(c) != 0; break;
    case 'z': result = (c == 0); break;  // Lua 5.1's class, still understood
    // Not a class letter: the character stands for itself, so "%." matches a dot. Returning here
    // skips the negation below.
    default: return cl == c;
  }
  // An upper-case letter is the complement of its class: 'D' accepts whatever is not a digit.
  return std::isupper(cl) ? !result : result;
}

// p points at the '[' of a set and ec at its closing ']'.
bool MatchBracketClass(PatternMatch& ms, int c, const char* p, const char* ec) {
  bool found = true;
  // With '^' the results swap: a hit in the loop returns false, and running out of items returns
  // true.
  if (*(p + 1) == '^') {
    found = false;
    p++;
  }
  while (++p < ec) {
    CountSteps(ms);
    if (*p == kEscape) {
      p++;
      if (MatchClass(c, PatternByte(*p))) return found;
    } else if (*(p + 1) == '-' && (p + 2 < ec)) {
      p += 2;
      if (PatternByte(*(p - 2)) <= c && c <= PatternByte(*p)) return found;
    } else if (PatternByte(*p) == c) {
      return found;
    }
  }
  return !found;
}

bool SingleMatch(PatternMatch& ms, const char* s, const char* p, const char* ep) {
  // Keeps the zero byte behind the subject from counting as a character, even for '.' or a negated
  // class.
  if (s >= ms.sourceEnd) return false;
  const int c = PatternByte(*s);
  switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, PatternByte(*(p + 1)));
    case '[': return MatchBracketClass(ms, c, p, ep - 1);
    default: return PatternByte(*p) == c;
  }
}

const char* MatchHere(PatternMatch& ms, const char* s, const char* p);

const char* MatchBalance(PatternMatch& ms, const char* s, const char* p) {
  if (p >= ms.patternEnd - 1) {
    luaL_error(ms.L, "malformed pattern (missing arguments to '%%b')");
  }
  // Lua strings end in a zero byte, so *s is there to read at the end.
  if (*s != *p) return nullptr;
  const int open = *p;
  const int close = *(p + 1);
  int count = 1;
  while (++s < ms.sourceEnd) {
    CountSteps(ms);
    // The closing character is tested first, so that a pair of equal characters works: "%b''" ends
    // at the second quote instead of nesting deeper. With "%b()" on "(a(b)c)d" the count goes 1,
    // 2, 1, 0 and the match ends before 'd'.
    if (*s == close) {
      if (--count == 0) return s + 1;
    } else if (*s == open) {
      count++;
    }
  }
  return nullptr;
}

const char* MaxExpand(PatternMatch& ms, const char* s, const char* p, const char* ep) {
  ptrdiff_t i = 0;
  // Takes as many characters as fit, then gives them back one at a time. For "a*ab" on "aaab", i
  // reaches 3, where "ab" fails, and then 2, where it matches.
  while (SingleMatch(ms, s + i, p, ep)) {
    CountSteps(ms);
    i++;
  }
  // Tries with the most repetitions first.
  while (i >= 0) {
    if (const char* result = MatchHere(ms, s + i, ep + 1)) return result;
    i--;
  }
  return nullptr;
}

const char* MinExpand(PatternMatch& ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    // Tries the rest of the pattern before taking another character, so the shortest repetition
    // wins, zero included.
    if (const char* result = MatchHere(ms, s, ep + 1)) return result;
    if (!SingleMatch(ms, s, p, ep)) return nullptr;
    s++;
  }
}

const char* StartCapture(PatternMatch& ms, const char* s, const char* p, ptrdiff_t what) {
  const int level = ms.level;
  if (level >= kMaxCaptures) luaL_error(ms.L, "too many captures");
  ms.capture[level].init = s;
  ms.capture[level].length = what;
  ms.level = level + 1;
  const char* result = MatchHere(ms, s, p);
  // Captures opened further inside have already been taken back by their own calls, so dropping
  // one level restores the state before this '('.
  if (result == nullptr) ms.level--;
  return result;
}

const char* EndCapture(PatternMatch& ms, const char* s, const char* p) {
  const int l = CaptureToClose(ms);
  ms.capture[l].length = s - ms.capture[l].init;
  const char* result = MatchHere(ms, s, p);
  // Opens the capture again, so that an earlier repetition can backtrack and close it at another
  // place.
  if (result == nullptr) ms.capture[l].length = kCaptureUnfinished;
  return result;
}

const char* MatchCapture(PatternMatch& ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  const std::size_t length = static_cast<std::size_t>(ms.capture[l].length);
  CountSteps(ms, static_cast<int64_t>(length));
  // The room left in the subject is checked first, so that memcmp does not read past its end.
  if (static_cast<std::size_t>(ms.sourceEnd - s) >= length &&
      std::memcmp(ms.capture[l].init, s, length) == 0) {
    return s + length;
  }
  return nullptr;
}

// Returns the end of the match of pattern p at s, or null. An item handled by a recursive call has
// the rest of the pattern matched there too, so its result is final; simple items advance s and p
// and go round the loop.
const char* MatchHere(PatternMatch& ms, const char* s, const char* p) {
  if (ms.depthLeft-- == 0) luaL_error(ms.L, "pattern too complex");
  for (;;) {
    CountSteps(ms);
    if (p == ms.patternEnd) break;  // the end of the pattern: a match
    // A break inside the switch leaves only the switch. Cases that leave this false without a
    // continue have their final result in s; true sends the item on to the single-character code
    // below.
    bool fallThrough = false;
    switch (*p) {
      case '(':
        if (*(p + 1) == ')') {
          s = StartCapture(ms, s, p + 2, kCapturePosition);
        } else {
          s = StartCapture(ms, s, p + 1, kCaptureUnfinished);
        }
        break;
      case ')':
        s = EndCapture(ms, s, p + 1);
        break;
      case '$':
        if ((p + 1) != ms.patternEnd) {
          fallThrough = true;  // a '$' that does not end the pattern is a character
          break;
        }
        s = (s == ms.sourceEnd) ? s : nullptr;
        break;
      case kEscape:
        switch (*(p + 1)) {
          case 'b':
            s = MatchBalance(ms, s, p + 2);
            if (s != nullptr) {
              p += 4;
              continue;
            }
            break;
          case 'f': {
            p += 2;
            if (*p != '[') luaL_error(ms.L, "missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(ms, p);
            // The start of the whole subject counts as preceded by a zero byte; a search begun
            // further in looks at the real character before it. At the end *s is the terminating
            // zero, so "%f[%W]" can match right after a last word.
            const char previous = (s == ms.sourceStart) ? '\0' : *(s - 1);
            if (!MatchBracketClass(ms, PatternByte(previous), p, ep - 1) &&
                MatchBracketClass(ms, PatternByte(*s), p, ep - 1)) {
              p = ep;
              continue;
            }
            s = nullptr;
            break;
          }
          case '0': case '1': case '2': case '3': case '4':
          case '5': case '6': case '7': case '8': case '9':
            s = MatchCapture(ms, s, PatternByte(*(p + 1)));
            if (s != nullptr) {
              p += 2;
              continue;
            }
            break;
          default:
            fallThrough = true;
            break;
        }
        break;
      default:
        fallThrough = true;
        break;
    }
    if (!fallThrough) break;

    // A single character class, perhaps followed by a repetition.
    const char* ep = ClassEnd(ms, p);
    if (!SingleMatch(ms, s, p, ep)) {
      if (*ep == '*' || *ep == '?' || *ep == '-') {  // these accept no match
        p = ep + 1;
        continue;
      }
      s = nullptr;
      break;
    }
    bool again = false;
    switch (*ep) {
      case '?': {
        // One occurrence is preferred; if the rest fails after it, the loop goes on from the same
        // s as though the item were absent.
        const char* result = MatchHere(ms, s + 1, ep + 1);
        if (result != nullptr) {
          s = result;
        } else {
          p = ep + 1;
          again = true;
        }
        break;
      }
      // The character tested above is the first repetition, so expansion starts one further on and
      // zero more are allowed.
      case '+': s = MaxExpand(ms, s + 1, p, ep); break;
      case '*': s = MaxExpand(ms, s, p, ep); break;
      case '-': s = MinExpand(ms, s, p, ep); break;
      default:
        s++;
        p = ep;
        again = true;
        break;
    }
    if (!again) break;
  }
  ms.depthLeft++;
  return s;
}

// ---- Captures -------------------------------------------------------------------

// The capture i (the whole match s..e when the pattern has none and i is
// 0): its length, or kCapturePosition with the position pushed.
ptrdiff_t GetCapture(PatternMatch& ms, int i, const char* s, const char* e, const char** capture) {
  // Index 0 without captures stands for the whole match, which is why "%1" in a gsub replacement
  // works for a pattern with no parentheses.
  if (i >= ms.level) {
    if (i != 0) luaL_error(ms.L, "invalid capture index %%%d", i + 1);
    *capture = s;
    return e - s;
  }
  const ptrdiff_t length = ms.capture[i].length;
  *capture = ms.capture[i].init;
  if (length == kCaptureUnfinished) luaL_error(ms.L, "unfinished capture");
  if (length == kCapturePosition) {
    // Positions count from 1 in the whole subject: "()ll" on "hello" gives 3. The caller has to
    // account for this extra value on the stack.
    lua_pushinteger(ms.L, (ms.capture[i].init - ms.sourceStart) + 1);
  }
  return length;
}

void PushCapture(PatternMatch& ms, int i, const char* s, const char* e) {
  const char* capture = nullptr;
  const ptrdiff_t length = GetCapture(ms, i, s, e, &capture);
  if (length != kCapturePosition) {
    lua_pushlstring(ms.L, capture, static_cast<std::size_t>(length));
  }
}

int PushCaptures(PatternMatch& ms, const char* s, const char* e) {
  // A null s means that the whole match is not wanted: find passes it, so that without captures it
  // returns just its two positions.
  const int count = (ms.level == 0 && s != nullptr) ? 1 : ms.level;
  luaL_checkstack(ms.L, count, "too many captures");
  for (int i = 0; i < count; i++) PushCapture(ms, i, s, e);
  return count;
}

// ---- The library functions --------------------------------------------------------

// A position argument as Lua's string functions take it: negative from the
// end, clipped to 1.
std::size_t StartPosition(lua_Integer position, std::size_t length) {
  if (position > 0) return static_cast<std::size_t>(position);
  if (position == 0) return 1;
  if (position < -static_cast<lua_Integer>(length)) return 1;
  // The unsigned addition wraps to the right value: -3 in a string of length 5 gives 3. Positions
  // past the end come back unchanged, for the callers to check.
  return length + static_cast<std::size_t>(position) + 1;
}

bool HasNoSpecials(const char* p, std::size_t length) {
  std::size_t upto = 0;
  do {
    // strpbrk stops at a zero byte, so the pattern is examined piece by piece; otherwise a special
    // character behind an embedded zero would be missed.
    if (std::strpbrk(p + upto, kSpecials) != nullptr) return false;
    upto += std::strlen(p + upto) + 1;  // past the next zero byte
  } while (upto <= length);
  return true;
}

// The first place of s2 in s1 (as string.find with plain set finds it).
const char* FindPlain(PatternMatch& ms, const char* s1, std::size_t l1, const char* s2,
                      std::size_t l2) {
  if (l2 == 0) return s1;
  if (l2 > l1) return nullptr;
  l2--;  // the first character is found by memchr
  // Now the number of places where s2 can start, which also keeps memcmp inside s1. For "abc" in
  // "ababc" it is 5 - 2 = 3: the 'a' at offset 0 fails, the one at offset 2 matches.
  l1 = l1 - l2;
  const void* found = nullptr;
  while (l1 > 0 && (found = std::memchr(s1, *s2, l1)) != nullptr) {
    const char* init = static_cast<const char*>(found) + 1;
    CountSteps(ms, static_cast<int64_t>(init - s1 + l2));
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= static_cast<std::size_t>(init - s1);
    s1 = init;
  }
  CountSteps(ms, static_cast<int64_t>(l1));  // what the last memchr went through
  return nullptr;
}

int FindOrMatch(lua_State* L, bool find) {
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  const std::size_t init = StartPosition(luaL_optinteger(L, 3, 1), ls) - 1;
  // A start equal to the length is allowed, since an empty match at the very end is possible.
  if (init > ls) {
    lua_pushnil(L);
    return 1;
  }
  PatternMatch ms;
  if (find && (lua_toboolean(L, 4) || HasNoSpecials(p, lp))) {
    // Needed here just for the step counting; FindPlain uses none of the match state.
    PrepareMatch(ms, L, s, ls, p, lp);
    if (const char* at = FindPlain(ms, s + init, ls - init, p, lp)) {
      lua_pushinteger(L, (at - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>((at - s) + static_cast<ptrdiff_t>(lp)));
      return 2;
    }
  } else {
    const char* s1 = s + init;
    const bool anchor = (*p == '^');
    if (anchor) {
      p++;
      lp--;
    }
    PrepareMatch(ms, L, s, ls, p, lp);
    // The end of the subject is tried as well, so a pattern that accepts nothing can match there.
    // An anchored pattern gets one attempt.
    do {
      RestartMatch(ms);
      if (const char* end = MatchHere(ms, s1, p)) {
        if (find) {
          lua_pushinteger(L, (s1 - s) + 1);
          // The exclusive zero-based end equals the inclusive one-based end: "l+" in "hello" spans
          // offsets 2 to 4 and returns 3 and 4.
          lua_pushinteger(L, end - s);
          return PushCaptures(ms, nullptr, nullptr) + 2;
        }
        return PushCaptures(ms, s1, end);
      }
    } while (s1++ < ms.sourceEnd && !anchor);
  }
  lua_pushnil(L);
  return 1;
}

int StringFind(lua_State* L) { return FindOrMatch(L, true); }
int StringMatch(lua_State* L) { return FindOrMatch(L, false); }

// The state of a gmatch iterator, a full userdata kept as its upvalue 3
// (the string and the pattern are upvalues 1 and 2, so that they live as
// long as it does).
struct GmatchState {
  const char* source;
  const char* pattern;
  const char* lastMatch;
  PatternMatch ms;
};

int StringGmatchNext(lua_State* L) {
  auto* gm = static_cast<GmatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
  // The iterator may be called from another coroutine than the one that made it, and results and
  // errors belong to the calling thread.
  gm->ms.L = L;
  for (const char* src = gm->source; src <= gm->ms.sourceEnd; src++) {
    RestartMatch(gm->ms);
    const char* e = MatchHere(gm->ms, src, gm->pattern);
    // Refuses an empty match right where the last one ended. "%a*" on "abc" yields "abc" once; the
    // empty match at offset 3 has the same end and is skipped.
    if (e != nullptr && e != gm->lastMatch) {
      gm->source = gm->lastMatch = e;
      return PushCaptures(gm->ms, src, e);
    }
  }
  return 0;
}

// A leading '^' gets no special treatment here, so it is matched as an ordinary character.
int StringGmatch(lua_State* L) {
  std::size_t ls = 0;
  std::size_t lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  std::size_t init = StartPosition(luaL_optinteger(L, 3, 1), ls) - 1;
  // Leaves the two strings at 1 and 2, so that with the userdata they are the three values the
  // closure takes as upvalues, in that order.
  lua_settop(L, 2);
  auto* gm = static_cast<GmatchState*>(lua_newuserdatauv(L, sizeof(GmatchState), 0));
  // One past sourceEnd makes the iterator's loop condition false at once, so it yields nothing.
  if (init > ls) init = ls + 1;  // starts past the string's end
  PrepareMatch(gm->ms, L, s, ls, p, lp);
  gm->source = s + init;
  gm->pattern = p;
  gm->lastMatch = nullptr;
  lua_pushcclosure(L, StringGmatchNext, 3);
  return 1;
}

// Appends the replacement string (argument 3) with its %0-%9 and %%.
void AddReplacementString(PatternMatch& ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms.L;
  std::size_t l = 0;
  // A number is converted in place in argument 3, so the text stays valid while the stack slot
  // holds it.
  const char* text = lua_tolstring(L, 3, &l);
  const char* p = nullptr;
  while ((p = static_cast<const char*>(std::memchr(text, kEscape, l))) != nullptr) {
    luaL_addlstring(b, text, static_cast<std::size_t>(p - text));
    p++;  // past the escape
    if (*p == kEscape) {
      luaL_addchar(b, *p);
    } else if (*p == '0') {
      luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    } else if (std::isdigit(PatternByte(*p))) {
      const char* capture = nullptr;
      const ptrdiff_t length = GetCapture(ms, *p - '1', s, e, &capture);
      if (length == kCapturePosition) {
        // GetCapture left the position on top of the stack; this appends and pops it, keeping the
        // stack level as the buffer requires.
        luaL_addvalue(b);
      } else {
        luaL_addlstring(b, capture, static_cast<std::size_t>(length));
      }
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", kEscape);
    }
    // Counts off the text up to and including the character after the escape: in "a%1b" 4 - 3
    // leaves 1, the 'b'.
    l -= static_cast<std::size_t>(p + 1 - text);
    text = p + 1;
  }
  luaL_addlstring(b, text, l);
}

// Appends the replacement of one match; whether anything replaced it.
bool AddReplacement(PatternMatch& ms, luaL_Buffer* b, const char* s, const char* e, int type) {
  lua_State* L = ms.L;
  switch (type) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int count = PushCaptures(ms, s, e);
      lua_call(L, count, 1);
      break;
    }
    case LUA_TTABLE:
      // The key is the first capture, or the whole match when there are none; lua_gettable honours
      // metamethods.
      PushCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:  // a number or a string
      AddReplacementString(ms, b, s, e);
      return true;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false: the match stays
    lua_pop(L, 1);
    luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    return false;
  }
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
  return true;
}

int StringGsub(lua_State* L) {
  std::size_t srcl = 0;
  std::size_t lp = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const char* lastMatch = nullptr;
  const int type = lua_type(L, 3);
  // The default cannot cut anything short: at most one match per character and one at the end.
  // Replacing "" in "abc" with "-" makes 4 and gives "-a-b-c-".
  const lua_Integer most = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
  const bool anchor = (*p == '^');
  lua_Integer n = 0;
  bool changed = false;
  luaL_argexpected(L,
                   type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION ||
                       type == LUA_TTABLE,
                   3, "string/function/table");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (anchor) {
    p++;
    lp--;
  }
  PatternMatch ms;
  PrepareMatch(ms, L, src, srcl, p, lp);
  while (n < most) {
    RestartMatch(ms);
    const char* e = MatchHere(ms, src, p);
    if (e != nullptr && e != lastMatch) {
      n++;
      changed = AddReplacement(ms, &b, src, e, type) || changed;
      src = lastMatch = e;
    } else if (src < ms.sourceEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  // Matches may have been counted though a function or table kept each of them; the original
  // string is then returned and the buffer is left unused.
  if (!changed) {
    lua_pushvalue(L, 1);  // the subject as it was
  } else {
    // What follows the last position reached, after the limit or an anchored attempt, is copied
    // unchanged.
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.sourceEnd - src));
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

// Has to run after the string library is opened. Method calls such as s:find use the new functions
// too, because the metatable of strings looks up this same table; its other entries stay as they
// are.
void GuardPatternFunctions(lua_State* L) {
  if (lua_getglobal(L, LUA_STRLIBNAME) != LUA_TTABLE) {
    lua_pop(L, 1);
    return;
  }
  const luaL_Reg functions[] = {
      {"find", StringFind}, {"match", StringMatch}, {"gmatch", StringGmatch}, {"gsub", StringGsub}, {nullptr, nullptr}};
  luaL_setfuncs(L, functions, 0);
  lua_pop(L, 1);
}
