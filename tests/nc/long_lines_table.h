// long_lines_table.h - NC lines longer than one block, each with its split by hand into lines of
// at most 255 characters between its words, and the programs around them. The nc tests and the
// run tests read the same table: whole and hand-split programs must give the same moves.
#pragma once
#include <string>
#include <vector>

namespace long_lines {

inline std::string pad(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}

// The hand split of words written without blanks: as many whole words per line as fit 255.
inline std::vector<std::string> pack_words(const std::vector<std::string>& words) {
  std::vector<std::string> lines(1);
  for (const std::string& w : words) {
    if (lines.back().size() + w.size() > 255) lines.emplace_back();
    lines.back() += w;
  }
  return lines;
}

struct LongLine {
  const char* name;
  std::vector<std::string> hand;  // the long line, split by hand; joined it is the line
  std::string whole = "";          // the line, when the hand split shortened a comment
};

inline std::vector<LongLine> cases() {
  std::vector<LongLine> c;
  c.push_back({"254 characters", {pad("X1.", 250) + "Y2.5"}});
  c.push_back({"255 characters", {pad("X1.", 250) + "Y2.75"}});
  // 256: the Y word crosses the 255th character and goes whole into the next block.
  c.push_back({"256 characters, a word cut at the boundary", {pad("X1.", 250), "Y2.125"}});
  c.push_back({"300 characters", {pad("X1.", 252) + "Y2.", pad("X3.", 42) + "Y4."}});
  c.push_back({"511 characters", {pad("X1.", 252) + "Y2.", pad("G02 X11. Y2. I5. J0.", 252) + "F9.", " "}});
  std::vector<std::string> many;
  for (int i = 0; many.size() * 255 < 20000 - 255; i++)
    many.push_back(pad("X" + std::to_string(i) + ".", 251) + "Y" + std::to_string(i % 10) + ".5");
  size_t used = many.size() * 255;
  many.push_back(pad("Z-1.", 20000 - used - 3) + "X7.");
  c.push_back({"20000 characters", many});
  std::vector<std::string> words;
  for (int i = 0; i < 60; i++) {
    words.push_back("X" + std::to_string(100 + i) + ".25");
    words.push_back("Y" + std::to_string(i) + ".");
  }
  c.push_back({"words without blanks", pack_words(words)});
  // A comment across the boundary: its words are no words, and the block ends before it.
  std::string comment = "(X99. Y99. " + std::string(40, 'c') + " X98.)";
  c.push_back({"a comment spanning the boundary", {pad("X1.", 240), comment + "X7."}});
  // A comment longer than a block: the rest of it is passed over, the words after it are read
  // (by hand the comment is shortened).
  c.push_back({"a comment longer than a block", {"(" + std::string(253, 'c') + ")", "X50."},
               "(" + std::string(300, 'c') + ")X50."});
  return c;
}

inline std::string joined(const LongLine& l) {
  if (!l.whole.empty()) return l.whole;
  std::string s;
  for (const std::string& h : l.hand) s += h;
  return s;
}

inline std::string lines_text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// A program around the long line: `before` lines, the long line (or its hand split), `after`.
struct Program {
  std::string whole, split;
  int long_line;  // file line of the long line
  int pieces;
};

inline Program program(const std::vector<std::string>& before, const LongLine& l,
                       const std::vector<std::string>& after) {
  Program p;
  p.whole = lines_text(before) + joined(l) + "\n" + lines_text(after);
  p.split = lines_text(before) + lines_text(l.hand) + lines_text(after);
  p.long_line = (int)before.size() + 1;
  p.pieces = (int)l.hand.size();
  return p;
}

// The file line that a line of the hand-split program comes from (0, no line, stays 0).
inline int file_line(const Program& p, int hand_line) {
  if (hand_line < p.long_line) return hand_line;
  if (hand_line < p.long_line + p.pieces) return p.long_line;
  return hand_line - p.pieces + 1;
}

}  // namespace long_lines
