// URLs split into scheme, user information, host, port, path, query and
// fragment by a plain left-to-right search for the separators. No
// percent-decoding and no validation.
#pragma once

#include "engine/runtime/runtime.h"

class c_Url : public Object {
public:
    c_Url *m_new(String url, String defaultScheme, int defaultPort);
    // Parses url; every field is reset first.
    int p_Set2(String url);
    // Path, then "?" query and "#" fragment when they are not empty.
    String p_FullPath() const;
    String p_Domain() const { return m__domain; }
    int p_Port() const { return m__port; }

    String m__defaultScheme;
    int m__defaultPort = 0;
    String m__url;
    String m__scheme;
    String m__username;
    String m__password;
    String m__domain;
    int m__port = 0;
    String m__path;
    String m__query;
    String m__fragment;
};
