#pragma once

// Test and benchmark support, not part of the library: walks the
// application's statements far enough to parse every expression in them,
// the way the statement parsers hand their pieces to TRZExpression.

#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/expressions/expression.h"

namespace rz {

// A select of two joined tables with parameters, as the purchase report
// writes it.
inline constexpr const char* kPurchaseReportSelect =
    " select order0.inv_no, order0.inv_date, order0.cust_disc, order1.*   from  order0 , order1 "
    "where order0.inv_no = order1.inv_no  and substring(Inv_date from 7 for 4)+  "
    "substring(Inv_date "
    "from 4 for 2)+  substring(Inv_date from 1 for 2)   between :mBegin and :mEnd ";

// The rental counter's insert of one rental line: 27 columns.
inline constexpr const char* kRentalLineInsert =
    " insert into v_rent  (V_BILL,V_MEDIA,R_BILL,S_BILL,  V_CODE,V_NAME,M_CODE,D_BORROW,D_LIMIT,  "
    "QTY,P_PER_U,PRICE,M_DISPER,M_DISBATH,  M_F_VAT,TAX_RATE,FINE_C,FINE_R,FINE_BATH,EARN,  "
    "TOTAL,TAX,GRAND_TOTAL,  STK_POST,STK_RET,F_END,F_OK )  values  "
    "(:pV_BILL,:pV_MEDIA,:pR_BILL,:pS_BILL,  :pV_CODE,:pV_NAME,:pM_CODE,:pD_BORROW,:pD_LIMIT,  "
    ":pQTY,:pP_PER_U,:pPRICE,:pM_DISPER,:pM_DISBATH,  "
    ":pM_F_VAT,:pTAX_RATE,:pFINE_C,:pFINE_R,:pFINE_BATH,:pEARN,  :pTOTAL,:pTAX,:pGRAND_TOTAL,  "
    ":pSTK_POST,:pSTK_RET,:pF_END,:pF_OK ) ";

// One parameter, valued "1", for every ":name" of the text.
inline void AddParametersOf(std::string_view sql, TRZSQLParams& params) {
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != ':') continue;
    size_t end = i + 1;
    while (end < sql.size() &&
           (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_')) {
      ++end;
    }
    const std::string_view name = sql.substr(i + 1, end - i - 1);
    if (params.FindParam(name) == nullptr) {
      TRZSQLParam& param = params.Add();
      param.SetName(name);
      param.SetAsString("1");
    }
  }
}

// Parses the select list, WHERE, GROUP BY and HAVING of a SELECT, the
// VALUES of an INSERT, the SET values and WHERE of an UPDATE and the WHERE
// of a DELETE in the lexer's current command; other clauses are skipped.
// Returns the number of expressions parsed; raises the parse errors and
// returns -1 when tokens are left over.
inline int ParseStatementExpressions(TRZLexer& lexer) {
  TToken token;
  lexer.GetCurrentToken(token);
  int count = 0;
  auto is = [&](int16_t index) { return IsReservedWordToken(token, index); };
  auto next = [&] { lexer.GetNextToken(token); };
  auto skip_to = [&](std::initializer_list<int16_t> words) {
    for (; token.type != TokenType::tktNone; next()) {
      for (int16_t word : words) {
        if (is(word)) return;
      }
    }
  };
  auto value = [&] {
    TRZExpression expression;
    expression.ParseValueExpression(nullptr, lexer);
    lexer.GetCurrentToken(token);
    ++count;
  };
  auto condition = [&] {
    TRZExpression expression;
    expression.ParseCondition(nullptr, lexer);
    lexer.GetCurrentToken(token);
    ++count;
  };
  auto value_list = [&] {
    for (;;) {
      if (token.type == TokenType::tktString && token.text == "*") {
        next();
      } else {
        value();
      }
      if (is(rw::kAs)) {
        next();
        next();
      }
      if (token.type != TokenType::tktComma) return;
      next();
    }
  };
  constexpr int16_t kWhere = rw::Index("WHERE"), kGroup = rw::Index("GROUP"),
                    kOrder = rw::Index("ORDER"), kHaving = rw::Index("HAVING"),
                    kValues = rw::Index("VALUES"), kSet = rw::Index("SET");
  if (is(rw::kSelect)) {
    next();
    if (is(rw::kDistinct)) next();
    value_list();
    skip_to({kWhere, kGroup, kOrder});
    if (is(kWhere)) {
      next();
      condition();
    }
    if (is(kGroup)) {
      next();
      next();
      value_list();
    }
    if (is(kHaving)) {
      next();
      condition();
    }
    if (is(kOrder)) skip_to({});
  } else if (is(rw::Index("INSERT"))) {
    skip_to({kValues});
    next();
    next();
    value_list();
    next();
  } else if (is(rw::Index("UPDATE"))) {
    skip_to({kSet});
    do {
      next();
      next();
      next();
      value();
    } while (token.type == TokenType::tktComma);
  } else if (is(rw::Index("DELETE"))) {
    skip_to({kWhere});
  }
  if (is(kWhere)) {
    next();
    condition();
  }
  return token.type == TokenType::tktNone ? count : -1;
}

}  // namespace rz
