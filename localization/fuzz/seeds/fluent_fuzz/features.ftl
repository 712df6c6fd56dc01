-brand = { $case ->
   *[nominative] Zub
    [genitive] Zub's
}
a = Hello { $name }, { -brand(case: "genitive") } app
b = { NUMBER($n, minimumFractionDigits: 2, style: "percent") } and { DATETIME($d, dateStyle: "long", timeStyle: "short") }
c = { $count ->
    [0] none
    [one] one
   *[other] { $count } many
}
    .title = Title { a }
d =
    multi
      line { "\u00E9" } { 1.50 }
e = { a.title } { c }
