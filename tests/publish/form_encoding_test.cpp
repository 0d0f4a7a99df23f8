/*
 * Checks that EncodeFormBody joins fields as name=value pairs with '&' and percent-encodes each
 * value in the charset its mode picks. Spaces, '&', '=', '+' and '%' are all encoded. A flagged
 * field is written as its bare name, and no fields give an empty body.
 */
#include "publish/form_encoding.h"
#include "support/code_page.h"

#include <gtest/gtest.h>

namespace {

TEST(FormEncodingTest, ValuesArePercentEncodedInTheSitesCharset) {
    SetCodePage(QStringLiteral("GBK"));
    const QList<FormField> fields = {{"subject", QStringLiteral("中 a&b=c+d%")},
                                     {"empty", QString()},
                                     {"attachnew[12]", QString(), true}};
    EXPECT_EQ(EncodeFormBody(fields, 1), "subject=%D6%D0%20a%26b%3Dc%2Bd%25&empty=&attachnew[12]");
    EXPECT_EQ(EncodeFormBody(fields, 2), "subject=%E4%B8%AD%20a%26b%3Dc%2Bd%25&empty=&attachnew[12]");
    EXPECT_EQ(EncodeFormBody({}, 2), "");
}

}  // namespace
