// SPDX-License-Identifier: MIT
#pragma once
// The address of the page "WEB" opens.

#include <QString>
#include <QUrl>

namespace sorvel::ui {

// http://<host>/FromSorvel.html when `host` is not empty; otherwise the file URL of the page
// installed with the program, at `pageFromProgramDir` (a relative path) from `programDir`, the
// folder the running program lives in. The page need not exist: the browser then says so.
QUrl WebPageUrl(const QString& host, const QString& programDir, const QString& pageFromProgramDir);

}  // namespace sorvel::ui
