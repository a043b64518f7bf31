# The manual page of the npm package, where the program runs under Node:
# the native text between ".\" native {" and ".\" native }" is dropped, and
# the commented text between ".\" node {" and ".\" node }" is uncommented.
/^\.\\" native {$/,/^\.\\" native }$/d
/^\.\\" node {$/,/^\.\\" node }$/{
  /^\.\\" node [{}]$/d
  s/^\.\\" \{0,1\}//
}
