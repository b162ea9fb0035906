# What the pom says of whoever publishes hostgauge, for the central repositories that ask for it.
# A publisher fills these in (or names a file of their own with HOSTGAUGE_PUBLISHER); each one
# left empty is left out of the pom.
set(PUBLISHER_URL "")
set(PUBLISHER_DEVELOPER_NAME "")
set(PUBLISHER_DEVELOPER_EMAIL "")
set(PUBLISHER_SCM_URL "")
set(PUBLISHER_SCM_CONNECTION "")
set(PUBLISHER_ISSUES_URL "")
