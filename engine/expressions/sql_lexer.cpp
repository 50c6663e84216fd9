/*
 * Splits SQL text into tokens one character at a time and then serves them by index. The TRZLexer
 * constructor runs one Scanner over the text: Step deals with comments, ";" and blanks first, then
 * lets a character join the token in progress or start another. FinishToken settles whether a
 * token is a number, parameter, reserved word or plain word and files it in the open command;
 * EndCommand then checks parentheses and strings. The remaining methods move a command index and a
 * token index over the result. The command index starts before the first command, so NextCommand
 * comes before reading.
 */
#include "engine/expressions/sql_lexer.h"

#include <string>

#include "engine/base/rz_exception.h"
#include "platform/rtl/convert.h"

namespace rz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIn(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Characters that end a number in progress; "+" and "-" do too unless they
// follow an exponent letter.
constexpr std::string_view kNumberEnders = "><=(),/*:?|";
// Characters that end a word in progress. "!" is among them so that a!=b
// reads as a, !, = and b.
constexpr std::string_view kWordEnders = "><=(),/*:?|+-.!";

// One pass over the text. A token stays "in progress" while characters may
// still join it; quoted, bracketed and backquoted tokens are read whole as
// soon as they start.
class Scanner {
 public:
  Scanner(std::string_view text, const TRZSQLParams* params, std::vector<TSQLCommand>& commands)
      : text_(text), params_(params), commands_(commands) {}

  void Run() {
    while (pos_ < text_.size()) Step();
    // The last statement needs no ";", so the end of the text closes it. After a trailing ";" this
    // finds no token in progress and a depth of zero, and does nothing more.
    EndCommand();
  }

 private:
  // Gives '\0' past the end, so lookahead at the last character needs no bounds check and matches
  // no two-character symbol.
  char At(size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

  void Step() {
    const char c = text_[pos_];
    if (c == '-' && At(pos_ + 1) == '-') return SkipLineComment();
    if (c == '/' && At(pos_ + 1) == '*') return SkipBlockComment();
    // A ";" inside quotes does not arrive here, because ReadDelimited consumes the whole quoted
    // text within one step.
    if (c == ';') {
      EndCommand();
      Consume(c);
      return;
    }
    if (IsBlank(c)) {
      if (in_token_ && token_.type == TokenType::tktDot) {
        // A blank right after a "." is a word of its own.
        FinishToken();
        // "t. x" thus gives four tokens, with a blank word between "." and x, while "t.x" gives
        // three, so a parser can tell the two apart.
        StartToken(TokenType::tktString, c);
        FinishToken();
      } else {
        FinishToken();
      }
      Consume(c);
      return;
    }
    if (in_token_ && Continues(c)) {
      // Only a digit can join a ".", so the token is a number from here on. The type changes first
      // because the symbol check below applies to numbers only.
      if (token_.type == TokenType::tktDot) token_.type = TokenType::tktInt;
      if (token_.type == TokenType::tktInt) CheckNumberSymbol(c);
      token_.text += c;
      Consume(c);
      return;
    }
    FinishToken();
    StartNewToken(c);
  }

  // Whether c joins the token in progress.
  bool Continues(char c) const {
    switch (token_.type) {
      case TokenType::tktString:
        return !IsIn(c, kWordEnders);
      case TokenType::tktInt:
        // In 1E+5 the sign follows the E and joins the number; in 1+5 it follows a digit, so the
        // number ends and three tokens result.
        if (c == '+' || c == '-') return prev_ == 'E' || prev_ == 'e';
        return !IsIn(c, kNumberEnders);
      case TokenType::tktDot:
        return IsDigit(c);  // ".5" is a number
      default:
        return true;
    }
  }

  // Runs before c is consumed, so line_ and column_ still point at c: "select 12abc" reports the a
  // at column 10, not the number's start at column 8.
  void CheckNumberSymbol(char c) const {
    if (IsDigit(c) || c == '.' || c == 'E' || c == 'e' || c == '+' || c == '-') return;
    RaiseInvalidNumber(std::string(1, c), line_, column_);
  }

  // A number the parsers could not convert ("1.2.3", "1e", beyond the range
  // of its type) is refused here with the other lexical errors.
  void CheckNumber() const {
    int64_t whole;
    double real;
    // FinishToken has settled the type by now: a whole number must fit 64 bits, while one with a
    // dot or exponent goes through the float conversion.
    const bool valid = token_.type == TokenType::tktInt ? plat::TryStrToInt64(token_.text, whole)
                                                        : plat::TryStrToFloat(token_.text, real);
    if (!valid) RaiseInvalidNumber(token_.text, token_.line, token_.column);
  }

  [[noreturn]] static void RaiseInvalidNumber(const std::string& symbol, int32_t line,
                                              int32_t column) {
    throw ERZException::CreateFmt(30062, "Invalid numeric symbol '%s' at line %d, column %d",
                                  symbol, line, column);
  }

  // Moves past one character of plain text.
  void Consume(char c) {
    // Line breaks inside quoted text and block comments come through here too, which keeps the
    // positions of later tokens right. A "\r" takes no column and a tab counts as one.
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if (c != '\r') {
      ++column_;
    }
    prev_ = c;
    ++pos_;
  }

  void SkipLineComment() {
    // The line break ending the comment is jumped over without Consume, so the new line is counted
    // here.
    ++line_;
    column_ = 1;
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) ++pos_;
  }

  void SkipBlockComment() {
    column_ += 2;
    pos_ += 2;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '*' && At(pos_ + 1) == '/') {
        column_ += 2;
        pos_ += 2;
        return;
      }
      Consume(text_[pos_]);
    }
  }

  // Replaces token_ as a whole, since FinishToken has moved its contents away. It also clears
  // backquoted_, which is why ReadDelimited sets that flag after this call.
  void StartToken(TokenType type, char first) {
    token_ = TToken{};
    token_.type = type;
    token_.text.assign(1, first);
    token_.line = line_;
    token_.column = column_;
    in_token_ = true;
    backquoted_ = false;
  }

  void StartNewToken(char c) {
    switch (c) {
      case '\'':
      case '"':
        return ReadDelimited(TokenType::tktQuotedString, c);
      case '[':
        return ReadDelimited(TokenType::tktBracketedString, ']');
      case '`':
        return ReadDelimited(TokenType::tktString, '`');
      case '(':
        ++depth_;
        // Each "(" overwrites the position, so a missing ")" is reported at the last "(" read: for
        // "((a" that is column 2.
        open_line_ = line_;
        open_column_ = column_;
        return EmitSymbol(TokenType::tktLeftParenthesis, 1);
      case ')':
        --depth_;
        close_line_ = line_;
        close_column_ = column_;
        return EmitSymbol(TokenType::tktRightParenthesis, 1);
      case ',':
        return EmitSymbol(TokenType::tktComma, 1);
      case '.':
        StartToken(TokenType::tktDot, c);
        Consume(c);
        return;
      case '-':
      case '+':
      case '*':
      case '/':
      case '=':
      case '>':
        return EmitSymbol(TokenType::tktString, c == '>' && At(pos_ + 1) == '=' ? 2 : 1);
      case '<':
        return EmitSymbol(TokenType::tktString, At(pos_ + 1) == '=' || At(pos_ + 1) == '>' ? 2 : 1);
      case '|':
        if (At(pos_ + 1) == '|') return EmitSymbol(TokenType::tktString, 2);
        break;
      default:
        break;
    }
    // Besides letters and digits, ":", "?", "!" and a lone "|" arrive here and start a word,
    // although they end one in progress: in like:p the ":" ends like and starts :p.
    StartToken(IsDigit(c) ? TokenType::tktInt : TokenType::tktString, c);
    Consume(c);
  }

  // A token of length characters finished at once.
  void EmitSymbol(TokenType type, int length) {
    StartToken(type, text_[pos_]);
    Consume(text_[pos_]);
    if (length == 2) {
      token_.text += text_[pos_];
      Consume(text_[pos_]);
    }
    FinishToken();
  }

  // Reads a quoted, bracketed or backquoted token to its closing delimiter;
  // a doubled delimiter stands for one. At the end of the text the token
  // stays open and the command's end reports it.
  void ReadDelimited(TokenType type, char closing) {
    StartToken(type, text_[pos_]);
    // StartToken stored the opening delimiter as text; only what lies between the delimiters is
    // kept.
    token_.text.clear();
    backquoted_ = closing == '`';
    string_line_ = line_;
    string_column_ = column_;
    Consume(text_[pos_]);
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (backquoted_ && c == '\\') {
        ++pos_;
        continue;
      }
      if (c == closing) {
        if (At(pos_ + 1) == closing) {
          token_.text += c;
          Consume(c);
          Consume(c);
          continue;
        }
        Consume(c);
        FinishToken();
        return;
      }
      token_.text += c;
      Consume(c);
    }
    // The open token is dropped, not filed. EndCommand raises the error from the saved start
    // position, after its parenthesis checks.
    unterminated_ = true;
    in_token_ = false;
  }

  void FinishToken() {
    if (!in_token_) return;
    in_token_ = false;
    if (token_.type == TokenType::tktInt) {
      // Must precede CheckNumber, which picks its conversion by the type: 2.5e-3 and .5 become
      // floats, 15 stays an integer.
      if (token_.text.find_first_of(".eE") != std::string::npos) token_.type = TokenType::tktFloat;
      CheckNumber();
    } else if (token_.type == TokenType::tktString && !token_.text.empty() &&
               (token_.text[0] == ':' || token_.text[0] == '?')) {
      ResolveParameter();
    } else if (token_.type == TokenType::tktString) {
      // Only this copy is raised to upper case for the lookup; the token keeps its spelling as
      // written.
      std::string upper = token_.text;
      for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
      }
      const int16_t index = FindReservedWord(upper);
      if (index != kReservedWordCount) {
        token_.type = TokenType::tktReservedWord;
        // A backquoted reserved word keeps the reserved type but gets the index that stands for no
        // word, so it matches no particular keyword.
        token_.reserved_word_index = backquoted_ ? kReservedWordCount : index;
      }
    }
    // A command is created with its first token, so empty statements such as ";;" leave none
    // behind.
    if (commands_.empty() || !command_started_) {
      commands_.emplace_back();
      command_started_ = true;
    }
    commands_.back().tokens.push_back(std::move(token_));
  }

  void ResolveParameter() {
    const TRZVariant* source = nullptr;
    if (token_.text[0] == ':') {
      token_.text.erase(0, 1);
      if (params_ != nullptr) source = params_->FindParam(token_.text);
    } else {
      // The count is not reset between commands, so markers are numbered through the whole text:
      // the first "?" takes entry 0 and is named Param1.
      const int32_t position = positional_count_++;
      token_.text = "Param" + std::to_string(positional_count_);
      // A "?" beyond the supplied values is a missing value like any other.
      if (params_ != nullptr && position < params_->Count()) source = &params_->Items(position);
    }
    if (source == nullptr) {
      throw ERZException::CreateFmt(30358, "Value for parameter '%s' not found", token_.text);
    }
    token_.type = TokenType::tktParameter;
    // The value is a copy, so later changes to the list do not reach it; token_.parameter still
    // points into the caller's list, which must outlive any use of that pointer.
    token_.value = std::make_shared<TRZVariant>();
    token_.value->Assign(*source, true);
    token_.parameter = source;
  }

  void EndCommand() {
    // Filing the last token must come before command_started_ is cleared, or that token would open
    // a command of its own.
    FinishToken();
    command_started_ = false;
    // The depth is taken aside and reset so that the next statement starts its own balance at
    // zero.
    const int32_t depth = depth_;
    depth_ = 0;
    if (depth > 0) {
      throw ERZException::CreateFmt(30059, "Missing symbol ')' at line %d, column %d", open_line_,
                                    open_column_);
    }
    if (depth < 0) {
      throw ERZException::CreateFmt(30060, "Unexpected symbol ')' found at line %d, column %d",
                                    close_line_, close_column_);
    }
    if (unterminated_) {
      throw ERZException::CreateFmt(30061, "Unterminated string at line %d, column %d",
                                    string_line_, string_column_);
    }
  }

  std::string_view text_;
  const TRZSQLParams* params_;
  std::vector<TSQLCommand>& commands_;
  size_t pos_ = 0;
  int32_t line_ = 1;
  int32_t column_ = 1;
  char prev_ = ' ';
  TToken token_;
  bool in_token_ = false;
  bool backquoted_ = false;
  bool unterminated_ = false;
  bool command_started_ = false;
  int32_t depth_ = 0;
  int32_t positional_count_ = 0;
  int32_t string_line_ = 0, string_column_ = 0;
  int32_t open_line_ = 0, open_column_ = 0;
  int32_t close_line_ = 0, close_column_ = 0;
};

}  // namespace

TRZLexer::TRZLexer(std::string_view text, const TRZSQLParams* params) {
  // The Scanner is gone after this line, so the text need not outlive the constructor.
  Scanner(text, params, commands_).Run();
}

// Keeps counting past the last command; Current then returns null and reads find no token.
bool TRZLexer::NextCommand() { return ++current_command_ < CommandCount(); }

TSQLCommand* TRZLexer::Current() {
  return current_command_ >= 0 && current_command_ < CommandCount() ? &commands_[current_command_]
                                                                    : nullptr;
}

const TSQLCommand* TRZLexer::Current() const { return const_cast<TRZLexer*>(this)->Current(); }

bool TRZLexer::GetCurrentToken(TToken& token) const {
  const TSQLCommand* command = Current();
  if (command == nullptr || command->current < 0 ||
      command->current >= static_cast<int32_t>(command->tokens.size())) {
    token.type = TokenType::tktNone;
    return false;
  }
  token = command->tokens[command->current];
  return true;
}

bool TRZLexer::PeekNextToken(TToken& token) const {
  const TSQLCommand* command = Current();
  // With the index at -1 this looks at the first token; an index lower still is refused below.
  const int32_t next = command == nullptr ? 0 : command->current + 1;
  if (command == nullptr || next < 0 || next >= static_cast<int32_t>(command->tokens.size())) {
    token.type = TokenType::tktNone;
    return false;
  }
  token = command->tokens[next];
  return true;
}

bool TRZLexer::GetNextToken(TToken& token) {
  const bool found = PeekNextToken(token);
  // Moving even when nothing was found lets a loop stop past the last token, where GetCurrentToken
  // also fails.
  if (TSQLCommand* command = Current()) ++command->current;
  return found;
}

int32_t TRZLexer::GetTokenIndex() const {
  const TSQLCommand* command = Current();
  return command == nullptr ? 0 : command->current;
}

bool TRZLexer::GoToToken(int32_t index, TToken& token) {
  SetTokenIndex(index);
  return GetCurrentToken(token);
}

bool TRZLexer::SetTokenIndex(int32_t index) {
  TSQLCommand* command = Current();
  if (command == nullptr) return false;
  // The index is stored even when it lies on no token; the result tells the caller, and reads
  // there return tktNone.
  command->current = index;
  return index >= 0 && index < static_cast<int32_t>(command->tokens.size());
}

void TRZLexer::AddCommand() {
  // Growing the vector can move the commands, so a pointer obtained from Current() earlier must
  // not be used afterwards.
  commands_.emplace_back();
  current_command_ = CommandCount() - 1;
}

void TRZLexer::AddToken(const TToken& token) {
  // Creating the command first guarantees that the Current() below is not null.
  if (Current() == nullptr) AddCommand();
  TSQLCommand* command = Current();
  command->tokens.push_back(token);
  command->current = static_cast<int32_t>(command->tokens.size()) - 1;
}

}  // namespace rz
