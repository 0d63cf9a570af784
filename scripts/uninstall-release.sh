#!/bin/bash
set -euo pipefail
echo "not yet available" >&2
exit 1
