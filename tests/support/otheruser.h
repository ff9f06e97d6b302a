#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

// Runs the code of its scope as an unprivileged user when the tests run as root, for
// whom permission bits stop nothing: the effective user, group and supplementary groups
// become those of "nobody", and are given back when it goes. For any other user it
// changes nothing.
class AsOtherUser
{
public:
    AsOtherUser()
    {
        if (geteuid() != 0 || !nobody())
            return;
        m_gid = getegid();
        m_groups.resize(std::size_t(std::max(getgroups(0, nullptr), 0)));
        if (getgroups(int(m_groups.size()), m_groups.data()) < 0)
            return;
        const gid_t group = nobody()->pw_gid;
        if (setgroups(1, &group) != 0)
            return;
        if (setegid(group) == 0 && seteuid(nobody()->pw_uid) == 0) {
            m_switched = true;
            return;
        }
        restore();
    }
    ~AsOtherUser()
    {
        if (m_switched && seteuid(0) == 0)
            restore();
    }
    AsOtherUser(const AsOtherUser &) = delete;
    AsOtherUser &operator=(const AsOtherUser &) = delete;

    // Whether the scope runs as another user than root.
    bool switched() const { return m_switched; }

    static const passwd *nobody() { return getpwnam("nobody"); }

private:
    void restore()
    {
        setegid(m_gid);
        setgroups(m_groups.size(), m_groups.data());
    }

    bool m_switched = false;
    gid_t m_gid = 0;
    std::vector<gid_t> m_groups;
};
