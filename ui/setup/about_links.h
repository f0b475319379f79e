#pragma once

#include <string>

// The addresses the about dialog shows and opens: string values
// "WebsiteUrl", "BlogUrl" and "ForumUrl" of the key
// "Software\Fennlight\WexoService" (beside the service's address, so a
// logout keeps them). Unset, they are the account web site's "/", "/blog"
// and "/forum".
struct AboutLinks {
    std::string sWebsite;
    std::string sBlog;
    std::string sForum;
};

AboutLinks LoadAboutLinks(const std::string& accountSite);
