#pragma once

#include <QString>

class Database;

// "修改密码": the logged-in employee's password in BM_YG. The remembered password of the login
// ([dl] mm) is not touched.
namespace PasswordChange {

enum class Result { Changed, WrongOldPassword, EmptyNew, Mismatch };

// Checks in this order: the old password exactly as stored, a new one given, the repeat equal.
// Only Changed writes. Throws DbError.
Result change(const Database &db, const QString &userCode, const QString &oldPassword,
              const QString &newPassword, const QString &repeat);

// "密码修改成功！", "原密码错！", "新密码不能为空！", "新密码与验证密码不一致！".
QString message(Result result);

} // namespace PasswordChange
