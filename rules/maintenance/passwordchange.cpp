/*
 * Changes an employee's stored password after three checks and maps each result to the text the
 * user is shown.
 */
#include "rules/maintenance/passwordchange.h"

#include "core/database.h"

namespace PasswordChange {

Result change(const Database &db, const QString &userCode, const QString &oldPassword,
              const QString &newPassword, const QString &repeat)
{
    // The stored password compared exactly, case included.
    const QString stored = db.scalar(QStringLiteral("select MM from BM_YG where BM=?"), {userCode}).toString();
    if (oldPassword != stored)
        return Result::WrongOldPassword;
    if (newPassword.isEmpty())
        return Result::EmptyNew;
    if (newPassword != repeat)
        return Result::Mismatch;
    // All three checks come before this write, so any refusal leaves the stored password as it
    // was.
    db.execute(QStringLiteral("update BM_YG set MM=? where BM=?"), {newPassword, userCode});
    return Result::Changed;
}

QString message(Result result)
{
    switch (result) {
    case Result::Changed:
        return QStringLiteral("密码修改成功！");
    case Result::WrongOldPassword:
        return QStringLiteral("原密码错！");
    case Result::EmptyNew:
        return QStringLiteral("新密码不能为空！");
    case Result::Mismatch:
        return QStringLiteral("新密码与验证密码不一致！");
    }
    // Reached only for a value outside the enum, giving an empty text.
    return {};
}

} // namespace PasswordChange
